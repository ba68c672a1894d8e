#include "transport/dump_files.h"

#include "core/process.h"
#include "log/logger.h"
#include "platform/file_errors.h"
#include "utils/file.h"
#include "utils/time.h"

#include <algorithm>

namespace transport {

namespace {

std::filesystem::path logFolder() { return logger::currentConfig().path.parent_path(); }

} // namespace

std::string dumpStamp(std::chrono::system_clock::time_point when)
{
    std::string stamp = utils::utcStamp("%FT%TZ", when);
    std::replace(stamp.begin(), stamp.end(), ':', '_');
    return stamp;
}

void DumpFiles::request(std::string_view envelope) const { write("_request.xml", envelope); }

void DumpFiles::answer(std::string_view headers, std::string_view body) const
{
    std::string text = "Entete\n\n";
    text.append(headers).append("\n").append("Corps\n\n").append(body).append("\n");
    write("_answer.xml", text);
}

void DumpFiles::warning(std::string_view text) const { write("_warning.txt", text); }

void DumpFiles::write(std::string_view suffix, std::string_view text) const
{
    if (folder_.empty())
        return;
    const auto path = folder_ / ("curl_" + stamp_ + std::string(suffix));
    // A dump of a request of the same second is replaced by a new file rather than cut and written
    // again: a file cut to nothing is written out to the disk at once when it is closed (ext4).
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (const std::error_code error = utils::writeTextFile(*core::process().fileWrites, path, text))
        logger::warn("Fichier {} non écrit : {}.", utils::pathToUtf8(path), platform::describeFileError(error));
    else
        logger::info("Write file: {}", utils::pathToUtf8(path));
}

std::string prepareDumpFolder(const std::string& service)
{
    const auto folder = logFolder();
    if (folder.empty() || !std::filesystem::exists(folder))
        return {};
    const auto serviceFolder = folder / utils::pathFromUtf8(service);
    if (!std::filesystem::exists(serviceFolder))
        std::filesystem::create_directories(serviceFolder);
    return service;
}

std::filesystem::path dumpFolder(const std::string& subFolder)
{
    const auto folder = logFolder();
    if (subFolder.empty() || folder.empty())
        return {};
    return folder / utils::pathFromUtf8(subFolder);
}

} // namespace transport

/*
 * Names, writes and prunes the dump files of requests. dumpStamp makes the UTC stamp that
 * DumpFiles puts in each file name, and dumpTime reads it back so that removeOldDumps touches only
 * names dumpStamp could produce. prepareDumpFolder creates the teleservice's sub-folder under the
 * log folder, or prunes an existing one using dumpRetentionDays. dumpFolder later rebuilds the
 * same path from that sub-folder name for a request's DumpFiles.
 */
#include "transport/dump_files.h"

#include "core/parameters.h"
#include "core/plugin_exception.h"
#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "platform/file_errors.h"
#include "utils/file.h"
#include "utils/number.h"
#include "utils/time.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace transport {

namespace {

// The folder of the configured log file; empty when that path has no parent, which turns the dumps
// off.
std::filesystem::path logFolder() { return logger::currentConfig().path.parent_path(); }

// The time of a dump file's exchange, from its name; none for any other name.
std::optional<std::chrono::system_clock::time_point> dumpTime(const std::string& name)
{
    // "curl_" + "YYYY-MM-DDTHH_MM_SSZ" + a suffix of DumpFiles.
    static constexpr std::string_view kPrefix = "curl_";
    // The stamp "YYYY-MM-DDTHH_MM_SSZ" is 4+1+2+1+2+1+2+1+2+1+2+1 = 20 characters.
    static constexpr std::size_t kStampSize = 20;
    const std::string_view text = name;
    if (!text.starts_with(kPrefix) || text.size() < kPrefix.size() + kStampSize)
        return std::nullopt;
    const std::string_view suffix = text.substr(kPrefix.size() + kStampSize);
    if (suffix != "_request.xml" && suffix != "_answer.xml" && suffix != "_warning.txt")
        return std::nullopt;
    const std::string stamp(text.substr(kPrefix.size(), kStampSize));
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // sscanf also accepts forms such as a one-digit month; the round trip through dumpStamp below
    // refuses them.
    if (std::sscanf(stamp.c_str(), "%4d-%2u-%2uT%2u_%2u_%2uZ", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // ok() refuses month 13 or day 30 of month 2; the time fields are checked by hand.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const auto when = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                      std::chrono::seconds(second);
    // Only the plug-in's own names: written back, the stamp is the same.
    return dumpStamp(when) == stamp ? std::optional(when) : std::nullopt;
}

} // namespace

std::string dumpStamp(std::chrono::system_clock::time_point when)
{
    std::string stamp = utils::utcStamp("%FT%TZ", when);
    // ":" is not allowed in Windows file names.
    std::replace(stamp.begin(), stamp.end(), ':', '_');
    return stamp;
}

void DumpFiles::request(std::string_view envelope) const { write("_request.xml", envelope); }

void DumpFiles::answer(std::string_view headers, std::string_view body) const
{
    // The answer file holds an "Entete" block with the headers, then a "Corps" block with the
    // body.
    std::string text = "Entete\n\n";
    text.append(headers).append("\n").append("Corps\n\n").append(body).append("\n");
    write("_answer.xml", text);
}

void DumpFiles::warning(std::string_view text) const { write("_warning.txt", text); }

void DumpFiles::write(std::string_view suffix, std::string_view text) const
{
    // An empty folder means no dumps for this request: no log folder or no sub-folder
    // (dumpFolder).
    if (folder_.empty())
        return;
    const auto path = folder_ / ("curl_" + stamp_ + std::string(suffix));
    // A dump of a request of the same second is replaced by a new file rather than cut and written
    // again: a file cut to nothing is written out to the disk at once when it is closed (ext4).
    std::error_code ignored;
    // A failed removal is ignored; the write below then reports any real problem.
    std::filesystem::remove(path, ignored);
    // A failed write is only logged as a warning, so the exchange goes on without its dump.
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
    // Read first: a value that is no number fails the command before anything is sent.
    const int days = dumpRetentionDays();
    const auto serviceFolder = folder / utils::pathFromUtf8(service);
    // A new folder is made without pruning; an existing one is pruned against the current time.
    if (!std::filesystem::exists(serviceFolder))
        std::filesystem::create_directories(serviceFolder);
    else
        removeOldDumps(serviceFolder, core::now(), days);
    // Answers the sub-folder's name, not its path; dumpFolder joins it to the log folder again.
    return service;
}

int dumpRetentionDays()
{
    const auto text = parameters::findParameter(kDumpRetentionParameter);
    if (!text)
        return kDefaultDumpRetentionDays;
    // A text that is no number throws from parseInt here, as the header describes.
    const int days = utils::parseInt(*text);
    if (days < 0)
        throw PluginException(fmt::format("Le paramètre {} est un nombre de jours (0 pour garder les traces) : {} est "
                                          "refusé.",
                                          kDumpRetentionParameter, *text),
                              -1);
    return days;
}

std::size_t removeOldDumps(const std::filesystem::path& folder, std::chrono::system_clock::time_point now, int days)
{
    // 0 keeps every file; a negative value would also land here, but dumpRetentionDays refuses it
    // first.
    if (days <= 0)
        return 0;
    // With 90 days, only exchanges stamped more than 90 × 24 hours before now are removed.
    const auto oldest = now - std::chrono::days(days);
    std::vector<std::filesystem::path> old;
    std::error_code error;
    // Paths are collected first and removed after the loop, so the folder is not changed while it
    // is iterated; an iteration error quietly ends the scan.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const auto exchanged = dumpTime(entry->path().filename().string());
        // Only regular files are removed: a folder whose name matches the pattern is left.
        if (exchanged && *exchanged < oldest && entry->is_regular_file(error))
            old.push_back(entry->path());
    }
    std::size_t removed = 0;
    for (const auto& path : old) {
        if (std::filesystem::remove(path, error))
            ++removed;
        else
            logger::warn("Trace ancienne non supprimée : {} ({})", utils::pathToUtf8(path), error.message());
    }
    if (removed > 0)
        logger::info("Traces de plus de {} jours supprimées dans {} : {} fichier(s)", days, utils::pathToUtf8(folder),
                     removed);
    return removed;
}

std::filesystem::path dumpFolder(const std::string& subFolder)
{
    const auto folder = logFolder();
    if (subFolder.empty() || folder.empty())
        return {};
    return folder / utils::pathFromUtf8(subFolder);
}

} // namespace transport

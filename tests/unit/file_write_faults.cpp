/*
 * Wraps the system's file-write table so that each open, write and close on a file whose name
 * begins with onlyFiles is recorded in the shared FileWriteFaults, and may fail instead of
 * succeeding. All three lambdas capture one shared Recorder. It maps open handles to file names,
 * so writes and closes, which only get a handle, are recorded under the file's name.
 * installFileWriteFaults fills in the record and makes the wrapper the process's table.
 */
#include "tests/unit/file_write_faults.h"

#include "core/process.h"

#include <map>

namespace testing_support {

namespace {

struct Recorder {
    std::shared_ptr<FileWriteFaults> faults;
    std::map<platform::FileHandle, std::string> names; // of the open files

    // The call is recorded before the decision, so failAt counts from 1 among the counted calls.
    // With failAt 2, an open followed by a write makes the write fail. The record is never
    // cleared, so the count runs across files.
    bool fails(const std::string& kind, const std::string& name)
    {
        if (!name.starts_with(faults->onlyFiles))
            return false;
        faults->calls.push_back(kind + " " + name);
        return faults->failEvery == kind || faults->calls.size() == faults->failAt;
    }
};

} // namespace

std::shared_ptr<platform::FileWrites> faultyFileWrites(const std::shared_ptr<FileWriteFaults>& faults)
{
    const platform::FileWrites real = platform::FileWrites::system();
    auto recorder = std::make_shared<Recorder>(Recorder{faults, {}});
    platform::FileWrites table;
    table.open = [=](const std::filesystem::path& path, platform::OpenFor mode, platform::FileHandle& file) {
        if (recorder->fails("open", path.filename().string()))
            return recorder->faults->error;
        const std::error_code error = real.open(path, mode, file);
        if (!error)
            recorder->names[file] = path.filename().string();
        return error;
    };
    table.write = [=](platform::FileHandle file, std::string_view bytes, std::size_t& written) {
        if (!recorder->fails("write", recorder->names[file]))
            return real.write(file, bytes, written);
        // A failing write first hands the system at most `partial` leading bytes, then answers the
        // fault's error whatever the system answered.
        real.write(file, bytes.substr(0, std::min(bytes.size(), recorder->faults->partial)), written);
        return recorder->faults->error;
    };
    table.close = [=](platform::FileHandle file) {
        const std::string name = recorder->names[file];
        recorder->names.erase(file);
        // Close always reaches the system, so the handle is released even when a fault is reported
        // for it.
        const std::error_code error = real.close(file);
        return recorder->fails("close", name) ? recorder->faults->error : error;
    };
    return std::make_shared<platform::FileWrites>(std::move(table));
}

std::shared_ptr<FileWriteFaults> installFileWriteFaults(std::size_t failAt, std::error_code error, std::size_t partial)
{
    auto faults = std::make_shared<FileWriteFaults>();
    faults->failAt = failAt;
    faults->error = error;
    faults->partial = partial;
    core::process().fileWrites = faultyFileWrites(faults);
    return faults;
}

} // namespace testing_support

#pragma once
// A file-write table (platform/file_writes.h) over the system's own that records its calls by name
// ("open cacert.p7b.new", "write log.txt", "close log.txt") and makes call number `failAt` (from 1; none
// when 0) fail with `error`. A failing write first writes `partial` bytes of what it was given, as a disk
// that fills up in the middle of a write does. Installed as the process's table, it stands for a full disk
// or a read-only folder wherever the tests run.

#include "platform/file_writes.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace testing_support {

struct FileWriteFaults {
    std::vector<std::string> calls;
    std::size_t failAt = 0;
    std::error_code error = std::make_error_code(std::errc::no_space_on_device);
    std::size_t partial = 0;
    // Every call of that kind fails ("open", "write", "close"), whatever `failAt` says.
    std::string failEvery;
    // Only the calls on files whose name begins so are counted and may fail (all when empty).
    std::string onlyFiles;
};

std::shared_ptr<platform::FileWrites> faultyFileWrites(const std::shared_ptr<FileWriteFaults>& faults);

// Installs the table as the process's and answers its record.
std::shared_ptr<FileWriteFaults>
installFileWriteFaults(std::size_t failAt = 0,
                       std::error_code error = std::make_error_code(std::errc::no_space_on_device),
                       std::size_t partial = 0);

} // namespace testing_support

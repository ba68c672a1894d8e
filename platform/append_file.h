#pragma once
// A file held open for appending, for a log that must be whole at every moment without opening and
// closing the file for each line: each append is one write of the system's, straight to the end of the
// file, so a line written is the system's even if the process dies the next instant. It is opened through
// the file-write table (platform/file_writes.h): never through a link, never on anything but a regular
// file, never waiting. On Windows the file is shared for reading, writing and deletion.

#include "platform/file_writes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the file through `calls`, making it when missing and emptying it when `emptied`; on an error
    // (a missing folder, no right, something other than a regular file) the file stays closed.
    std::error_code open(std::shared_ptr<const FileWrites> calls, const std::filesystem::path& path, bool emptied);
    // Closing a closed file does nothing.
    void close() noexcept;
    bool isOpen() const { return handle_ != kNoFile; }

    // Appends the bytes, in one write unless the system takes part of them; answers how many reached the
    // file (fewer when the system refused the rest, e.g. on a full disk).
    std::size_t append(std::string_view bytes);

    // False once the path no longer names the open file: it was deleted, renamed or replaced since. It asks
    // the system (a stat of the path, on Windows an open of it), so a caller asks only now and then.
    bool stillAt(const std::filesystem::path& path) const;

private:
    // Records what tells the open file from another one at its path.
    void identify();

    std::shared_ptr<const FileWrites> calls_;
    FileHandle handle_ = kNoFile;
    // The open file's device (volume) and inode (file index).
    std::string identity_;
};

} // namespace platform

#pragma once
// A file kept open for appending, for a log that must be whole at every moment without opening and
// closing the file for each line: each append is one write of the system's, straight to the end of the
// file, so a line written is the system's even if the process dies the next instant. On Windows the file
// is shared for reading, writing and deletion: the user may read, delete or rename it while it is open.

#include <cstdint>
#include <filesystem>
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

    // Opens the file, creating it when missing and emptying it when `truncate`; false when it cannot be
    // opened (a missing folder, no right), and the file stays closed.
    bool open(const std::filesystem::path& path, bool truncate);
    // Closing a closed file does nothing.
    void close() noexcept;
    bool isOpen() const { return handle_ != kClosed; }

    // Appends the bytes in one write (more only when the system takes part of them); false when the
    // system refused them.
    bool append(std::string_view bytes);

    // False once the path no longer names the open file: it was deleted, renamed or replaced since.
    bool stillAt(const std::filesystem::path& path) const;

private:
    // A file descriptor or a HANDLE; -1 is invalid for both.
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    // What tells the open file from another one at its path: its device (volume) and inode (file index).
    std::string identity_;
    // Where the system tells of a change to the file or its folder, so that the path is looked at only
    // then (an inotify descriptor, a change notification handle); closed when the system has none.
    std::intptr_t watch_ = kClosed;
};

} // namespace platform

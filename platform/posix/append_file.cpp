#include "platform/append_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The device and inode's bytes.
struct FileKey {
    dev_t device;
    ino_t inode;
};

FileKey keyOf(const struct stat& file) { return {file.st_dev, file.st_ino}; }

std::string identityOf(const struct stat& file)
{
    const FileKey key = keyOf(file);
    return std::string(reinterpret_cast<const char*>(&key), sizeof key);
}

bool sameFile(const std::string& identity, const struct stat& file)
{
    const FileKey key = keyOf(file);
    return identity.size() == sizeof key && std::memcmp(identity.data(), &key, sizeof key) == 0;
}

} // namespace

bool AppendFile::open(const std::filesystem::path& path, bool truncate)
{
    close();
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    int fd = -1;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    identity_ = identityOf(opened);
    return true;
}

void AppendFile::close() noexcept
{
    if (handle_ != kClosed)
        ::close(static_cast<int>(handle_));
    handle_ = kClosed;
    identity_.clear();
}

bool AppendFile::append(std::string_view bytes)
{
    if (handle_ == kClosed)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool AppendFile::stillAt(const std::filesystem::path& path) const
{
    struct stat now {};
    return handle_ != kClosed && ::stat(path.c_str(), &now) == 0 && sameFile(identity_, now);
}

} // namespace platform

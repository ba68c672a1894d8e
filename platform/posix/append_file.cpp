#include "platform/append_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct AppendFile::State {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() { close(); }
AppendFile::AppendFile(AppendFile&& other) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&& other) noexcept
{
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}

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
    state_ = std::make_unique<State>(State{fd, opened.st_dev, opened.st_ino});
    return true;
}

void AppendFile::close() noexcept
{
    if (state_)
        ::close(state_->fd);
    state_.reset();
}

bool AppendFile::append(std::string_view bytes)
{
    if (!state_)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(state_->fd, bytes.data(), bytes.size());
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
    return state_ && ::stat(path.c_str(), &now) == 0 && now.st_dev == state_->device && now.st_ino == state_->inode;
}

} // namespace platform

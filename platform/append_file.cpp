#include "platform/append_file.h"

#include <utility>

namespace platform {

AppendFile::~AppendFile() { close(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), identity_(std::move(other.identity_)),
      watch_(std::exchange(other.watch_, kClosed))
{
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kClosed);
        identity_ = std::move(other.identity_);
        watch_ = std::exchange(other.watch_, kClosed);
    }
    return *this;
}

} // namespace platform

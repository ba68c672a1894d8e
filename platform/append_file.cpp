/*
 * Implements AppendFile's ownership of one handle, opened through a FileWrites table kept
 * alongside it. Moves hand the handle over and leave the source at kNoFile, so one object alone
 * closes a given handle. Assignment and destruction close what was held first. open closes before
 * trying, so a failed open leaves the object closed, never still holding the old file.
 */
#include "platform/append_file.h"

#include <utility>

namespace platform {

AppendFile::~AppendFile() { close(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : calls_(std::move(other.calls_)), handle_(std::exchange(other.handle_, kNoFile)),
      identity_(std::move(other.identity_))
{
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept
{
    if (this != &other) {
        close();
        calls_ = std::move(other.calls_);
        handle_ = std::exchange(other.handle_, kNoFile);
        identity_ = std::move(other.identity_);
    }
    return *this;
}

std::error_code AppendFile::open(std::shared_ptr<const FileWrites> calls, const std::filesystem::path& path,
                                 bool emptied)
{
    close();
    FileHandle handle = kNoFile;
    if (const std::error_code error = calls->open(path, emptied ? OpenFor::appendEmptied : OpenFor::append, handle))
        return error;
    // The table and handle are replaced only after success; identify() runs once the new handle is
    // in place.
    calls_ = std::move(calls);
    handle_ = handle;
    identify();
    return {};
}

void AppendFile::close() noexcept
{
    if (handle_ != kNoFile)
        calls_->close(handle_);
    handle_ = kNoFile;
    identity_.clear();
}

std::size_t AppendFile::append(std::string_view bytes)
{
    std::size_t written = 0;
    // Nothing is written when closed, and written stays 0, so a caller sees the same answer for a
    // closed file as for a write that took nothing.
    if (handle_ != kNoFile)
        calls_->write(handle_, bytes, written);
    return written;
}

} // namespace platform

#include "platform/append_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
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

// A descriptor that tells when the file is unlinked, renamed or changes its attributes, or when its folder
// is renamed or deleted; -1 when the system cannot watch them (the path is then looked at for each line).
int watchOf(const std::filesystem::path& path)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return -1;
    if (::inotify_add_watch(watch, path.c_str(), IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0 ||
        ::inotify_add_watch(watch, path.parent_path().c_str(), IN_MOVE_SELF | IN_DELETE_SELF) < 0) {
        ::close(watch);
        return -1;
    }
    return watch;
}

// Reads what the watch has to tell; true when it told of anything (or cannot tell).
bool somethingChanged(int watch)
{
    if (watch < 0)
        return true;
    alignas(inotify_event) char events[4096];
    bool changed = false;
    for (;;) {
        const ssize_t read = ::read(watch, events, sizeof events);
        if (read > 0) {
            changed = true;
            continue;
        }
        if (read < 0 && errno == EINTR)
            continue;
        return changed || !(read < 0 && errno == EAGAIN);
    }
}

} // namespace

void AppendFile::watch(const std::filesystem::path& path)
{
    struct stat opened {};
    if (::fstat(static_cast<int>(handle_), &opened) == 0)
        identity_ = identityOf(opened);
    watch_ = watchOf(path);
}

void AppendFile::unwatch() noexcept
{
    if (watch_ != kNoFile)
        ::close(static_cast<int>(watch_));
    watch_ = kNoFile;
}

bool AppendFile::stillAt(const std::filesystem::path& path) const
{
    if (handle_ == kNoFile)
        return false;
    // Nothing happened to the file or its folder since the last look: the path still names it.
    if (!somethingChanged(static_cast<int>(watch_)))
        return true;
    // lstat: a link put in the file's place is not the file.
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && sameFile(identity_, now);
}

} // namespace platform

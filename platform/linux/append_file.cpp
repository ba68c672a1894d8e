#include "platform/append_file.h"

#include <cstring>
#include <sys/stat.h>

namespace platform {

namespace {

// The device and inode's bytes.
struct FileKey {
    dev_t device;
    ino_t inode;
};

FileKey keyOf(const struct stat& file) { return {file.st_dev, file.st_ino}; }

bool sameFile(const std::string& identity, const struct stat& file)
{
    const FileKey key = keyOf(file);
    return identity.size() == sizeof key && std::memcmp(identity.data(), &key, sizeof key) == 0;
}

} // namespace

void AppendFile::identify()
{
    struct stat opened {};
    if (::fstat(static_cast<int>(handle_), &opened) != 0)
        return;
    const FileKey key = keyOf(opened);
    identity_.assign(reinterpret_cast<const char*>(&key), sizeof key);
}

bool AppendFile::stillAt(const std::filesystem::path& path) const
{
    if (handle_ == kNoFile)
        return false;
    // lstat: a link put in the file's place is not the file.
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && sameFile(identity_, now);
}

} // namespace platform

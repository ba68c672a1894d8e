#include "platform/append_file.h"

#include <windows.h>

#include <string>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The volume and the file's index: what tells one file from another, whatever its name.
std::string identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        return {};
    const DWORD key[] = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return std::string(reinterpret_cast<const char*>(key), sizeof key);
}

// The identity of the file the path names now; empty when none can be opened there (a deleted file whose
// last handle is still open cannot).
std::string identityAt(const std::filesystem::path& path)
{
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string identity = identityOf(file);
    CloseHandle(file);
    return identity;
}

// A file deleted while a handle holds it may stay until the last handle closes, its name still listed: the
// system marks it. Where deleting removes the name at once, the path no longer opens the file.
bool deletePending(HANDLE file)
{
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

} // namespace

void AppendFile::identify() { identity_ = identityOf(handleOf(handle_)); }

bool AppendFile::stillAt(const std::filesystem::path& path) const
{
    if (handle_ == kNoFile || deletePending(handleOf(handle_)))
        return false;
    return !identity_.empty() && identityAt(path) == identity_;
}

} // namespace platform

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
// system marks it. Where deleting removes the name at once, the folder's watch tells instead.
bool deletePending(HANDLE file)
{
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

// A handle the system signals when a file of the folder is created, deleted or renamed, so that the path
// is opened only then; -1 when the system cannot watch it (the path is then opened for each line).
std::intptr_t watchOf(const std::filesystem::path& path)
{
    const HANDLE watch = FindFirstChangeNotificationW(path.parent_path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    return watch == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(watch);
}

} // namespace

void AppendFile::watch(const std::filesystem::path& path)
{
    identity_ = identityOf(handleOf(handle_));
    watch_ = watchOf(path);
}

void AppendFile::unwatch() noexcept
{
    if (watch_ != kNoFile)
        FindCloseChangeNotification(handleOf(watch_));
    watch_ = kNoFile;
}

bool AppendFile::stillAt(const std::filesystem::path& path) const
{
    if (handle_ == kNoFile || deletePending(handleOf(handle_)))
        return false;
    if (watch_ != kNoFile) {
        // Nothing was created, deleted or renamed in the folder since the last look.
        if (WaitForSingleObject(handleOf(watch_), 0) == WAIT_TIMEOUT)
            return true;
        // Asked again before looking, so that a change made while looking is told next time.
        FindNextChangeNotification(handleOf(watch_));
    }
    return !identity_.empty() && identityAt(path) == identity_;
}

} // namespace platform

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
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool AppendFile::open(const std::filesystem::path& path, bool truncate)
{
    close();
    if (truncate) {
        const HANDLE emptied =
            CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (emptied == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(emptied);
    }
    // Append access alone: every write lands at the end of the file, whoever else writes to it.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    identity_ = identityOf(handle);
    watch_ = watchOf(path);
    return true;
}

void AppendFile::close() noexcept
{
    if (handle_ != kClosed)
        CloseHandle(handleOf(handle_));
    if (watch_ != kClosed)
        FindCloseChangeNotification(handleOf(watch_));
    handle_ = kClosed;
    watch_ = kClosed;
    identity_.clear();
}

bool AppendFile::append(std::string_view bytes)
{
    if (handle_ == kClosed)
        return false;
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handleOf(handle_), bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool AppendFile::stillAt(const std::filesystem::path& path) const
{
    if (handle_ == kClosed || deletePending(handleOf(handle_)))
        return false;
    if (watch_ != kClosed) {
        // Nothing was created, deleted or renamed in the folder since the last look.
        if (WaitForSingleObject(handleOf(watch_), 0) == WAIT_TIMEOUT)
            return true;
        // Asked again before looking, so that a change made while looking is told next time.
        FindNextChangeNotification(handleOf(watch_));
    }
    return !identity_.empty() && identityAt(path) == identity_;
}

} // namespace platform

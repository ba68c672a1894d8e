#include "platform/append_file.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Calls `use` with the bytes of the open file's name within its volume (none when the system does not
// say). Deleting an open file renames it on recent systems, so a deletion shows here too.
template <typename Use>
bool withCurrentName(HANDLE handle, const Use& use)
{
    // The name follows the structure's length; most fit in the first buffer.
    constexpr DWORD kFirstSize = sizeof(FILE_NAME_INFO) + 520 * sizeof(WCHAR);
    alignas(FILE_NAME_INFO) unsigned char first[kFirstSize];
    std::vector<unsigned char> larger;
    unsigned char* buffer = first;
    DWORD size = kFirstSize;
    while (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer, size)) {
        if (GetLastError() != ERROR_MORE_DATA || size >= 1u << 20)
            return use(std::string_view());
        size *= 2;
        larger.assign(size, 0);
        buffer = larger.data();
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
    return use(std::string_view(reinterpret_cast<const char*>(info->FileName), info->FileNameLength));
}

// A file deleted while open stays until its last handle closes: the system marks it.
bool deletePending(HANDLE handle)
{
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
           (info.DeletePending || info.NumberOfLinks == 0);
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
    withCurrentName(handle, [&](std::string_view name) {
        identity_ = name;
        return true;
    });
    return true;
}

void AppendFile::close() noexcept
{
    if (handle_ != kClosed)
        CloseHandle(handleOf(handle_));
    handle_ = kClosed;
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

bool AppendFile::stillAt(const std::filesystem::path&) const
{
    if (handle_ == kClosed || deletePending(handleOf(handle_)))
        return false;
    return withCurrentName(handleOf(handle_), [&](std::string_view name) { return name == identity_; });
}

} // namespace platform

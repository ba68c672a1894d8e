#include "platform/append_file.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AppendFile::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring name; // the file's name within its volume when it was opened: a rename changes it
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Calls `use` with the open file's name within its volume (empty when the system does not say). Deleting
// an open file renames it on recent systems, so a deletion shows here too.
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
            return use(std::wstring_view());
        size *= 2;
        larger.assign(size, 0);
        buffer = larger.data();
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
    return use(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
}

// A file deleted while open stays until its last handle closes: the system marks it.
bool deletePending(HANDLE handle)
{
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
           (info.DeletePending || info.NumberOfLinks == 0);
}

} // namespace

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
    state_ = std::make_unique<State>();
    state_->handle = handle;
    withCurrentName(handle, [&](std::wstring_view name) {
        state_->name = name;
        return true;
    });
    return true;
}

void AppendFile::close() noexcept
{
    if (state_)
        CloseHandle(state_->handle);
    state_.reset();
}

bool AppendFile::append(std::string_view bytes)
{
    if (!state_)
        return false;
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(state_->handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool AppendFile::stillAt(const std::filesystem::path&) const
{
    if (!state_ || deletePending(state_->handle))
        return false;
    return withCurrentName(state_->handle, [&](std::wstring_view name) { return name == state_->name; });
}

} // namespace platform

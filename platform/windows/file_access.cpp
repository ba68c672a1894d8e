#include "platform/file_access.h"

#include "platform/file_errors.h"
#include "platform/windows/file_system.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>

namespace platform {

// The read-only attribute; the folder's access rights are checked when the plug-in opens its log.
bool folderIsWritable(const std::filesystem::path& folder) { return ::_waccess(folder.c_str(), 2) == 0; }

std::error_code readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& content)
{
    content.clear();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return windows::lastFileError();
    // A link is followed here (the file is only read); what it leads to must be a file on a disk.
    std::error_code error;
    if (GetFileType(file) != FILE_TYPE_DISK)
        error = notRegularFile();
    std::array<char, 65536> chunk;
    while (!error && content.size() <= limit) {
        const DWORD wanted = static_cast<DWORD>(std::min(chunk.size(), limit + 1 - content.size()));
        DWORD done = 0;
        if (!ReadFile(file, chunk.data(), wanted, &done, nullptr))
            error = windows::lastFileError();
        else if (done == 0)
            break;
        else
            content.append(chunk.data(), done);
    }
    CloseHandle(file);
    if (error)
        content.clear();
    return error;
}

} // namespace platform

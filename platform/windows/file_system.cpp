/*
 * Maps Windows file errors to std::error_code, using the portable std::errc condition where one
 * fits, and tells whether an open handle is a plain file on a disk.
 */
#include "platform/windows/file_system.h"

namespace platform::windows {

std::error_code fileError(DWORD code)
{
    // Sharing and lock violations are reported like denied access.
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_WRITE_PROTECT:
        return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::make_error_code(std::errc::file_exists);
    case ERROR_FILE_TOO_LARGE:
        return std::make_error_code(std::errc::file_too_large);
    default:
        // Any other code keeps its own number in the system category.
        return {static_cast<int>(code), std::system_category()};
    }
}

bool isRegularFile(HANDLE file)
{
    // Pipes, consoles and other devices are not disk files; the attribute check below then rules
    // out folders and links.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

} // namespace platform::windows

#pragma once
// What the Windows file implementations share: an error of the system's as a std::error_code, std::errc
// where the standard has one, and the check that a handle is a regular file's.

#include <windows.h>

#include <system_error>

namespace platform::windows {

std::error_code fileError(DWORD code);
inline std::error_code lastFileError() { return fileError(GetLastError()); }

// A file on a disk, neither a folder nor a link (or other reparse point): a pipe or a device is not.
bool isRegularFile(HANDLE file);

} // namespace platform::windows

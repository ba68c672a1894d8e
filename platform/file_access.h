#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// Whether the user may create files in the folder, asked of the system without writing anything.
bool folderIsWritable(const std::filesystem::path& folder);

// At most `limit` + 1 of the file's first bytes, so that a caller sees when it is longer than `limit`. Only
// a regular file is read (a link to one included), and nothing waits on what is at the path: a named pipe,
// a device or a folder is refused with notRegularFile() (platform/file_errors.h).
std::error_code readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& content);

} // namespace platform

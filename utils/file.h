#pragma once
#include "platform/file_writes.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace utils {

// The file's bytes; none when it cannot be read. Only a regular file is read, without waiting on what
// is at the path (a named pipe, a device or a folder counts as a file that cannot be read).
std::optional<std::string> readFile(const std::filesystem::path& path);
// At most `limit` + 1 of the file's first bytes, so that a caller sees when it is longer than `limit`;
// none when it cannot be read, as above.
std::optional<std::string> readFileUpTo(const std::filesystem::path& path, std::size_t limit);

// Replaces the file with the text and a line feed through the file-write table; the error when the file
// cannot be opened (it is then left alone) or written whole (what was written is removed).
std::error_code writeTextFile(const platform::FileWrites& calls, const std::filesystem::path& path,
                              std::string_view text);

// A path given as UTF-8 text (parameters, JSON, the CA path), whatever the platform's narrow encoding.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string pathToUtf8(const std::filesystem::path& path);

} // namespace utils

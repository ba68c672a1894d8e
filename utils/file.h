#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace utils {

// The file's bytes; none when it cannot be opened.
std::optional<std::string> readFile(const std::filesystem::path& path);
// At most `limit` + 1 of the file's first bytes, so that a caller sees when it is longer than `limit`;
// none when it cannot be opened.
std::optional<std::string> readFileUpTo(const std::filesystem::path& path, std::size_t limit);

// Replaces the file with the text and a line feed; a file that cannot be opened is skipped. True when
// the file was opened.
bool writeTextFile(const std::filesystem::path& path, std::string_view text);

// A path given as UTF-8 text (parameters, JSON, the CA path), whatever the platform's narrow encoding.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string pathToUtf8(const std::filesystem::path& path);

} // namespace utils

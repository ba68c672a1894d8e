#pragma once
#include <filesystem>
#include <string_view>

namespace utils {

// Replaces the file with the text and a line feed; a file that cannot be opened is skipped.
void writeTextFile(const std::filesystem::path& path, std::string_view text);

} // namespace utils

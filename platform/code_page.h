#pragma once
// Narrow texts in the system's code page, the form in which the closed card libraries take and give texts.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A folder as the reader library takes it: narrow, in the system code page, ending with the system's
// directory separator.
std::string folderArgument(const std::filesystem::path& folder);

// A text in the system code page, in UTF-8; bytes that do not decode become U+FFFD.
std::string codePageToUtf8(std::string_view text);

} // namespace platform

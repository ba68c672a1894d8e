#pragma once
// How deep a JSON text nests, found before the JSON library reads it: the library gives up on deep
// nesting by throwing an English text without a place, where the host must read where its text is wrong.

#include <cstddef>
#include <optional>
#include <string_view>

namespace utils::json {

// Far above any input of the plug-in (a few levels), and below the JSON library's own limit.
inline constexpr std::size_t kMaxNesting = 512;

// A place in a text as the JSON library gives it: line and column from 1, "\r\n" one line break.
struct TextPlace {
    int line = 1;
    int column = 1;
};

// Where the first array or object opens one level deeper than `maxNesting`, none when the text stays within
// it. Brackets in strings and in comments ("//", "/* */", which the library reads) do not count.
std::optional<TextPlace> tooDeepNesting(std::string_view text, std::size_t maxNesting = kMaxNesting);

} // namespace utils::json

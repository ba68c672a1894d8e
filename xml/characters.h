#pragma once
// The characters an XML 1.0 document may hold (its production Char). A control character or U+FFFE
// written into a request would make it a document no parser accepts.

#include <optional>
#include <string_view>

namespace xml {

// Tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF.
bool isXmlCharacter(char32_t c);

// The first character of UTF-8 `text` that XML 1.0 does not allow (U+0000 included); none when every one
// is allowed. A surrogate encoded alone counts as that character; other malformed bytes read as U+FFFD.
std::optional<char32_t> firstNonXmlCharacter(std::string_view text);

} // namespace xml

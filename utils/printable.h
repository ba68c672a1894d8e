#pragma once
// Texts that come from peers (card libraries, servers) made safe for a text file: control bytes other
// than line breaks and tabs written as \xNN, so that no NUL or terminal escape ends up in the log.

#include <cstddef>
#include <string>
#include <string_view>

namespace utils {

// The text with every byte below 0x20 except \t, \n and \r, and 0x7F, written as "\xNN" (lower case).
std::string printable(std::string_view text);
// The same, appended to `out` (a log line is made in one piece).
void appendPrintable(std::string& out, std::string_view text);

// A fixed-width field of a peer (blank- or NUL-padded) without its trailing blanks and NULs.
std::string trimmedField(const unsigned char* field, std::size_t size);

} // namespace utils

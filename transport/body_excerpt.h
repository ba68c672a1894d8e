#pragma once
// What the log and the dump files keep of a body: one copy, cut past a size with a note, so that a huge
// answer costs the disk a bounded amount.

#include <cstddef>
#include <string>
#include <string_view>

namespace transport {

// The body when it has at most `limit` bytes; otherwise its first bytes up to `limit` (back to the start
// of a UTF-8 character) and a line "[... N octets de plus non écrits, sur TOTAL]".
std::string bodyExcerpt(std::string_view body, std::size_t limit);

} // namespace transport

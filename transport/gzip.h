#pragma once
// Undoing a gzip content encoding.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace transport {

// The failure of an inflate, with zlib's code and message in its text.
class InflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An inflated text that would pass its limit: refused, unlike a body that does not inflate.
class InflateLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inflates one gzip member (zlib with the gzip wrapper only). Succeeds only when the stream ends; throws
// InflateError "inflateInit failed while decompressing." or "Exception during zlib decompression: (CODE)
// MESSAGE" otherwise, and InflateLimitError as soon as the text would pass `limit` bytes (a small body
// may inflate to gigabytes).
std::string inflateGzip(std::string_view compressed, std::size_t limit);

// Whether the received header text announces a gzip body: a "Content-Encoding" line naming gzip. Header
// names and the coding are compared without regard to case, as HTTP defines them (HTTP/2 writes names in
// lower case).
bool announcesGzip(std::string_view headerText);

} // namespace transport

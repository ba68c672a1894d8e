#pragma once
// Undoing a gzip content encoding.

#include <stdexcept>
#include <string>
#include <string_view>

namespace transport {

// The failure of an inflate, with zlib's code and message in its text.
class InflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inflates one gzip member (zlib with the gzip wrapper only). Succeeds only when the stream ends; throws
// InflateError "inflateInit failed while decompressing." or "Exception during zlib decompression: (CODE)
// MESSAGE" otherwise.
std::string inflateGzip(std::string_view compressed);

// Whether the received header text announces a gzip body: a "Content-Encoding" line naming gzip. Header
// names and the coding are compared without regard to case, as HTTP defines them (HTTP/2 writes names in
// lower case).
bool announcesGzip(std::string_view headerText);

} // namespace transport

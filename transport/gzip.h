#pragma once
// Undoing the content coding of an answer: gzip, and deflate, which the request offers too.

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

// A stream that stops before its end: what came is part of an answer, which is no answer.
class InflateTruncatedError : public InflateError {
public:
    using InflateError::InflateError;
};

// An inflated text that would pass its limit: refused, unlike a body that does not inflate.
class InflateLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ContentCoding { identity, gzip, deflate, other };

// The coding of the last answer's body, from its "Content-Encoding" header (a list of codings, "identity"
// left out; names and codings without regard to case, as HTTP defines them). A list of more than one
// coding, or one this client never offers, is `other`.
ContentCoding contentCoding(std::string_view headerText);

// Inflates one gzip member (zlib with the gzip wrapper only). Succeeds only when the stream ends; throws
// InflateError "inflateInit failed while decompressing." or "Exception during zlib decompression: (CODE)
// MESSAGE" otherwise (InflateTruncatedError when the body ends within the stream), and InflateLimitError
// as soon as the text would pass `limit` bytes (a small body may inflate to gigabytes).
std::string inflateGzip(std::string_view compressed, std::size_t limit);

// Inflates an HTTP "deflate" body: the zlib format, or, as some servers send it, bare deflate data; fails
// as inflateGzip does.
std::string inflateDeflate(std::string_view compressed, std::size_t limit);

} // namespace transport

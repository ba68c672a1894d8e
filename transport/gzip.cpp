#include "transport/gzip.h"

#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace transport {

namespace {

constexpr int kGzipOnlyWindowBits = 15 + 16;
constexpr std::size_t kChunkSize = 32768;

// A z_stream set up for inflating, ended by the destructor.
class InflateStream {
public:
    InflateStream()
    {
        if (inflateInit2(&stream_, kGzipOnlyWindowBits) != Z_OK)
            throw InflateError("inflateInit failed while decompressing.");
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The codings of one "Content-Encoding" value, e.g. "gzip" or "identity, gzip".
bool namesGzip(std::string_view codings)
{
    while (!codings.empty()) {
        const auto comma = codings.find(',');
        if (equalsIgnoringCase(trimmed(codings.substr(0, comma)), "gzip"))
            return true;
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
    }
    return false;
}

[[noreturn]] void fail(int code, const z_stream& stream)
{
    throw InflateError(fmt::format("Exception during zlib decompression: ({}) {}", code, stream.msg ? stream.msg : ""));
}

} // namespace

std::string inflateGzip(std::string_view compressed, std::size_t limit)
{
    if (compressed.size() > std::numeric_limits<uInt>::max())
        throw InflateError(fmt::format("Exception during zlib decompression: ({}) ", Z_BUF_ERROR));
    InflateStream inflater;
    z_stream& stream = inflater.get();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    std::string result;
    std::array<char, kChunkSize> chunk;
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        code = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - stream.avail_out;
        if (produced > limit - result.size())
            throw InflateLimitError(fmt::format("inflated text beyond {} bytes", limit));
        result.append(chunk.data(), produced);
    }
    if (code != Z_STREAM_END)
        fail(code, stream);
    return result;
}

bool announcesGzip(std::string_view headerText)
{
    // Lines as positions rather than substrings of substrings, in which GCC 12 finds a size it cannot bound.
    for (std::size_t start = 0; start < headerText.size();) {
        const auto newline = headerText.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? headerText.size() : newline;
        const std::string_view line(headerText.data() + start, end - start);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && equalsIgnoringCase(trimmed(line.substr(0, colon)), "Content-Encoding") &&
            namesGzip(line.substr(colon + 1)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace transport

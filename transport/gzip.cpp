/*
 * Reads the coding named in the Content-Encoding header of the response that lastResponse picks
 * out, and inflates gzip or deflate bodies with zlib under a byte limit. Both inflaters share one
 * loop that fills a 32 KiB chunk and checks the limit before each append. The exception type tells
 * a truncated stream apart from other failures. inflateDeflate retries as raw deflate when the
 * zlib-wrapped attempt fails for any reason other than truncation or the limit.
 */
#include "transport/gzip.h"

#include "transport/response_headers.h"

#include <zlib.h>

#include <fmt/format.h>

#include <array>
#include <limits>

namespace transport {

namespace {

// 15 is zlib's largest window. Adding 16 accepts the gzip wrapper only, and a negative value means
// raw deflate with no header.
constexpr int kGzipOnlyWindowBits = 15 + 16;
constexpr int kZlibWindowBits = 15;
constexpr int kRawDeflateWindowBits = -15;
constexpr std::size_t kChunkSize = 32768;

// A z_stream set up for inflating, ended by the destructor.
class InflateStream {
public:
    explicit InflateStream(int windowBits)
    {
        if (inflateInit2(&stream_, windowBits) != Z_OK)
            throw InflateError("inflateInit failed while decompressing.");
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
};

std::string failureText(int code, const z_stream& stream)
{
    return fmt::format("Exception during zlib decompression: ({}) {}", code, stream.msg ? stream.msg : "");
}

std::string inflateWith(std::string_view compressed, std::size_t limit, int windowBits)
{
    // avail_in is a uInt, so larger input cannot be handed to zlib in one go and is refused with
    // Z_BUF_ERROR's code.
    if (compressed.size() > std::numeric_limits<uInt>::max())
        throw InflateError(fmt::format("Exception during zlib decompression: ({}) ", Z_BUF_ERROR));
    InflateStream inflater(windowBits);
    z_stream& stream = inflater.get();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    std::string result;
    std::array<char, kChunkSize> chunk;
    int code = Z_OK;
    // Any code other than Z_OK ends the loop. Bytes that the final call produced are still checked
    // and kept.
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        code = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - stream.avail_out;
        // Written as a subtraction so it cannot overflow, since result never passes limit. With
        // limit 100 and 90 bytes held, a chunk of 20 throws because 20 > 10.
        if (produced > limit - result.size())
            throw InflateLimitError(fmt::format("inflated text beyond {} bytes", limit));
        result.append(chunk.data(), produced);
    }
    if (code == Z_STREAM_END)
        return result;
    // zlib asks for more input once every byte was read: the stream was cut short.
    if (code == Z_BUF_ERROR && stream.avail_in == 0 && stream.total_in > 0)
        throw InflateTruncatedError(failureText(code, stream));
    throw InflateError(failureText(code, stream));
}

} // namespace

ContentCoding contentCoding(std::string_view headerText)
{
    const auto value = headerValue(lastResponse(headerText), "Content-Encoding");
    if (!value)
        return ContentCoding::identity;
    ContentCoding found = ContentCoding::identity;
    for (std::string_view codings = *value; !codings.empty();) {
        const auto comma = codings.find(',');
        const std::string_view coding = trimmed(codings.substr(0, comma));
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
        if (coding.empty() || equalsIgnoringCase(coding, "identity"))
            continue;
        const ContentCoding one = equalsIgnoringCase(coding, "gzip") || equalsIgnoringCase(coding, "x-gzip")
                                      ? ContentCoding::gzip
                                  : equalsIgnoringCase(coding, "deflate") ? ContentCoding::deflate
                                                                          : ContentCoding::other;
        // A single coding replaces identity, and a second one turns the whole list into other. So
        // "identity, gzip" gives gzip, while "gzip, gzip" gives other.
        found = found == ContentCoding::identity ? one : ContentCoding::other;
    }
    return found;
}

std::string inflateGzip(std::string_view compressed, std::size_t limit)
{
    return inflateWith(compressed, limit, kGzipOnlyWindowBits);
}

std::string inflateDeflate(std::string_view compressed, std::size_t limit)
{
    try {
        return inflateWith(compressed, limit, kZlibWindowBits);
    } catch (const InflateTruncatedError&) {
        throw;
    } catch (const InflateError&) {
        // No zlib header: bare deflate data, as some servers send for "deflate".
        return inflateWith(compressed, limit, kRawDeflateWindowBits);
    }
}

} // namespace transport

// Undoing the gzip and deflate content codings of an answer, and telling from the headers when to.

#include "transport/gzip.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace {

using testing_support::caseName;

// Compressed with the given wrapper: 31 gzip, 15 zlib, -15 raw deflate.
std::string compressed(const std::string& text, int windowBits = 31)
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    // windowBits 31 is 15 plus 16 for a gzip wrapper, and 8 is zlib's default memory level.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound bounds the whole output for this input size, so a single deflate call with
    // Z_FINISH has room to end the stream. Any other result throws below.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // The buffer is trimmed to the bytes actually produced, before deflateEnd frees the stream
    // state.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// Longer than one output chunk of 32768 bytes, and not too regular.
std::string longText()
{
    std::string text;
    // The loop stops at the first size of at least 100000 bytes, giving more than three 32768-byte
    // chunks. The i * 7919 % 1000 attribute varies from line to line, so the text does not
    // compress to a trivial repeat.
    for (int i = 0; text.size() < 100'000; ++i)
        text += "<ns3:Soin n=\"" + std::to_string(i * 7919 % 1000) + "\">é</ns3:Soin>\n";
    return text;
}

struct InflateCase {
    const char* name;
    std::string text;
};

class InflatesGzip : public ::testing::TestWithParam<InflateCase> {};

// Far above the texts here: the limit has its own tests below.
constexpr std::size_t kNoLimit = std::size_t(1) << 30;

TEST_P(InflatesGzip, BackToTheText)
{
    // Compressed with the default wrapper, gzip, and inflated again with no effective limit.
    EXPECT_EQ(transport::inflateGzip(compressed(GetParam().text), kNoLimit), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, InflatesGzip,
                         ::testing::Values(InflateCase{"soap", "<soap:Envelope>réponse</soap:Envelope>"},
                                           InflateCase{"empty", ""}, InflateCase{"several_chunks", longText()},
                                           InflateCase{"bytes", std::string("\0\x1f\x8b\xff", 4)}),
                         caseName);

struct FailureCase {
    const char* name;
    std::string input;
    std::string message;
};

class InflateFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InflateFailure, TellsZlibsCodeAndMessage)
{
    try {
        transport::inflateGzip(GetParam().input, kNoLimit);
        FAIL() << "inflated";
    } catch (const transport::InflateError& e) {
        // The expected text is a fixed prefix, zlib's return code in parentheses, then zlib's
        // message. That message is empty when zlib gives none, as with -5.
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

const std::string kSoap = "<soap:Envelope>réponse</soap:Envelope>";

// A zlib or raw deflate stream fails the gzip header check with -3, as plain text does. Cut or
// empty input ends with -5 and no message. Byte size-6 lies in the CRC-32 of the 8-byte gzip
// trailer (CRC, then length), so flipping it gives "incorrect data check".
INSTANTIATE_TEST_SUITE_P(
    Inputs, InflateFailure,
    ::testing::Values(
        FailureCase{"plain_text", kSoap, "Exception during zlib decompression: (-3) incorrect header check"},
        FailureCase{"zlib_wrapper", compressed(kSoap, 15),
                    "Exception during zlib decompression: (-3) incorrect header check"},
        FailureCase{"raw_deflate", compressed(kSoap, -15),
                    "Exception during zlib decompression: (-3) incorrect header check"},
        FailureCase{"truncated", compressed(kSoap).substr(0, 20), "Exception during zlib decompression: (-5) "},
        FailureCase{"nothing", "", "Exception during zlib decompression: (-5) "},
        FailureCase{"corrupt_checksum",
                    [] {
                        std::string data = compressed(kSoap);
                        data[data.size() - 6] ^= 0x55;
                        return data;
                    }(),
                    "Exception during zlib decompression: (-3) incorrect data check"}),
    caseName);

// A small body may inflate to gigabytes: the text is refused as soon as it would pass the limit, and a
// text exactly at the limit is whole.
struct LimitCase {
    const char* name;
    std::string text;
    std::size_t limit;
    bool inflated;
};

class InflateLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(InflateLimit, RefusesTheTextPastIt)
{
    const std::string body = compressed(GetParam().text);
    if (GetParam().inflated) {
        EXPECT_EQ(transport::inflateGzip(body, GetParam().limit), GetParam().text);
        return;
    }
    // Refusal is a dedicated InflateLimitError, told apart from damaged data.
    EXPECT_THROW(transport::inflateGzip(body, GetParam().limit), transport::InflateLimitError);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, InflateLimit,
    ::testing::Values(LimitCase{"at_the_limit", longText(), longText().size(), true},
                      LimitCase{"one_byte_past", longText(), longText().size() - 1, false},
                      LimitCase{"empty_within_zero", "", 0, true},
                      LimitCase{"bomb", std::string(8 * 1024 * 1024, '\0'), 64 * 1024, false}),
    caseName);

// A stream that stops short is told apart from one that is not compressed at all: the first is part of an
// answer (refused), the second a body that only claims a coding (kept as it came).
struct StreamCase {
    const char* name;
    std::string input;
    bool deflate; // inflated as "deflate" rather than gzip
    bool truncated;
};

class CutStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(CutStream, IsTruncatedOnlyWhenItStopsWithinTheStream)
{
    try {
        GetParam().deflate ? transport::inflateDeflate(GetParam().input, kNoLimit)
                           : transport::inflateGzip(GetParam().input, kNoLimit);
        FAIL() << "inflated";
    } catch (const transport::InflateTruncatedError&) {
        EXPECT_TRUE(GetParam().truncated);
    } catch (const transport::InflateError&) {
        EXPECT_FALSE(GetParam().truncated);
    }
}

// gzip_without_its_trailer keeps all the deflate data but drops the 8 trailer bytes, and still
// counts as truncated. Plain text and a corrupt checksum fail without being truncated, and zlib
// and raw deflate cuts are truncated through inflateDeflate.
INSTANTIATE_TEST_SUITE_P(
    Streams, CutStream,
    ::testing::Values(StreamCase{"gzip_half", compressed(longText()).substr(0, 2000), false, true},
                      StreamCase{"gzip_header_only", compressed(kSoap).substr(0, 5), false, true},
                      StreamCase{"gzip_without_its_trailer",
                                 compressed(kSoap).substr(0, compressed(kSoap).size() - 8), false, true},
                      StreamCase{"plain_text_as_gzip", kSoap, false, false},
                      StreamCase{"zlib_half", compressed(longText(), 15).substr(0, 2000), true, true},
                      StreamCase{"raw_deflate_half", compressed(longText(), -15).substr(0, 2000), true, true},
                      StreamCase{"corrupt_checksum",
                                 [] {
                                     std::string data = compressed(kSoap);
                                     data[data.size() - 6] ^= 0x55;
                                     return data;
                                 }(),
                                 false, false}),
    caseName);

// HTTP's "deflate" is the zlib format, but some servers send bare deflate data: both inflate.
TEST(InflateDeflate, TakesTheZlibFormatAndBareDeflate)
{
    const std::string text = longText();
    EXPECT_EQ(transport::inflateDeflate(compressed(text, 15), kNoLimit), text);
    EXPECT_EQ(transport::inflateDeflate(compressed(text, -15), kNoLimit), text);
    // The same limit rule applies to inflateDeflate: roughly 100000 bytes against a limit of 1000.
    EXPECT_THROW(transport::inflateDeflate(compressed(text, 15), 1000), transport::InflateLimitError);
}

struct HeaderCase {
    const char* name;
    const char* headers;
    transport::ContentCoding coding;
};

class ContentCodingOf : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ContentCodingOf, TheLastAnswer)
{
    // The whole header block, possibly holding several answers, is given at once; the expected
    // coding is the final answer's.
    EXPECT_EQ(transport::contentCoding(GetParam().headers), GetParam().coding);
}

using transport::ContentCoding;

// Traces: headers of a 100 Continue or a tunnel's 200 before the final answer do not count. The
// gzip on the 407 answer is ignored because the final answer has none. Names and values match in
// any case, and x-gzip counts as gzip. "identity" in a list is skipped, but two real codings give
// other. A header counts only at the start of a line, and Accept-Encoding is ignored.
INSTANTIATE_TEST_SUITE_P(
    Headers, ContentCodingOf,
    ::testing::Values(
        HeaderCase{"http11", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: gzip\r\n\r\n",
                   ContentCoding::gzip},
        HeaderCase{"after_continue",
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n",
                   ContentCoding::gzip},
        HeaderCase{"through_a_proxy_tunnel",
                   "HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n",
                   ContentCoding::deflate},
        HeaderCase{"a_proxy_answer_before",
                   "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Encoding: gzip\r\n\r\n"
                   "HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
                   ContentCoding::identity},
        HeaderCase{"http2_lower_case", "HTTP/2 200\r\ncontent-encoding: gzip\r\n\r\n", ContentCoding::gzip},
        HeaderCase{"coding_in_capitals", "HTTP/1.1 200 OK\r\nContent-Encoding:GZIP\r\n\r\n", ContentCoding::gzip},
        HeaderCase{"x_gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: x-gzip\r\n\r\n", ContentCoding::gzip},
        HeaderCase{"identity_then_gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: identity, gzip\r\n\r\n",
                   ContentCoding::gzip},
        HeaderCase{"deflate", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n", ContentCoding::deflate},
        HeaderCase{"two_codings", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate, gzip\r\n\r\n",
                   ContentCoding::other},
        HeaderCase{"never_offered", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n\r\n", ContentCoding::other},
        HeaderCase{"none", "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n",
                   ContentCoding::identity},
        HeaderCase{"gzip_elsewhere",
                   "HTTP/1.1 200 OK\r\nX-Note: Content-Encoding: gzip\r\nAccept-Encoding: gzip\r\n\r\n",
                   ContentCoding::identity},
        HeaderCase{"empty", "", ContentCoding::identity}),
    caseName);

} // namespace

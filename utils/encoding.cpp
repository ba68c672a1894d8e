/*
 * Converts text between UTF-16, UTF-8 and Latin-1, tells whether bytes are UTF-8, and encodes and
 * decodes base64 with OpenSSL. All UTF-8 reading goes through decodeOne. It always moves forward
 * and gives U+FFFD for each malformed sequence, so utf8ToUtf16 never fails. isValidUtf8 tells a
 * real U+FFFD from a substituted one by its bytes. bytesAsText keeps valid UTF-8 as it is and
 * reads anything else as Latin-1.
 */
#include "utils/encoding.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>

namespace utils {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point is encoded unchecked, a lone surrogate included. For U+00E9, 0xC0|(0xE9>>6) is
// 0xC3, and 0x80|(0xE9&0x3F) is 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp > 0xFFFF) {
        // For U+1F600, 0xF600>>10 is 0x3D, which gives 0xD83D, and the low ten bits 0x200 give
        // 0xDE00.
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // Bytes 0xF8 to 0xFF start no sequence either.
    return 0; // continuation byte or invalid lead
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence at text[pos], advancing pos past what was consumed.
char32_t decodeOne(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const int length = sequenceLength(lead);
    if (length == 0) {
        ++pos;
        return kReplacement;
    }
    if (length == 1) {
        ++pos;
        return lead;
    }
    // 0x7F>>length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = lead & (0x7F >> length);
    size_t next = pos + 1;
    for (int i = 1; i < length; ++i, ++next) {
        if (next >= text.size() || !isContinuation(static_cast<unsigned char>(text[next]))) {
            // Only the bytes before the bad one are consumed, so the bad byte is decoded afresh as
            // its own lead.
            pos = next;
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    pos = next;
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused. C0 80 decodes to 0, which is below the 0x80 a two-byte sequence
    // needs.
    if (cp < kMinimum[length] || cp > 0x10FFFF)
        return kReplacement;
    return cp;
}

} // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // Only a high surrogate followed by a low one combines. Any other unit, a lone surrogate
        // included, passes through as its own code point.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            char32_t low = text[++i];
            appendUtf8(out, 0x10000 + ((unit & 0x3FF) << 10) + (low & 0x3FF));
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size())
        appendUtf16(out, decodeOne(text, pos));
    return out;
}

bool isValidUtf8(std::string_view text)
{
    static constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const char32_t cp = decodeOne(text, pos);
        // A U+FFFD is accepted only when its bytes are the character's own encoding, not a
        // substitution.
        if (cp == kReplacement && text.substr(start, pos - start) != kEncodedReplacement)
            return false;
        // decodeOne lets surrogate code points through, so they are refused here.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    // Each Latin-1 byte takes at most two bytes in UTF-8.
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        appendUtf8(out, static_cast<unsigned char>(byte));
    return out;
}

std::string bytesAsText(std::string_view bytes)
{
    return isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

std::string encodeBase64(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // EVP_EncodeBlock takes an int length; larger inputs go in whole groups of three bytes.
    constexpr std::size_t kChunk = 3 * 256 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t length = std::min(kChunk, bytes.size() - at);
        const std::size_t start = out.size();
        // Four characters per three bytes, rounded up, plus the terminating NUL that
        // EVP_EncodeBlock writes. The next resize drops that NUL.
        out.resize(start + (length + 2) / 3 * 4 + 1);
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start), bytes.data() + at,
                                            static_cast<int>(length));
        out.resize(start + static_cast<std::size_t>(written));
    }
    return out;
}

std::string encodeBase64(std::string_view bytes)
{
    return encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // OpenSSL reads "=" anywhere as zero bits: only one or two at the end are padding.
    const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    // An '=' before the final padding would be read as zero bits, so the text is refused.
    if (padding > 2 || text.find('=') < text.size() - padding)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 1);
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.resize(static_cast<std::size_t>(decoded) - padding);
    return bytes;
}

} // namespace utils

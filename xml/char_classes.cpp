#include "xml/char_classes.h"

namespace xml::chars {

namespace {

constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int byte = 0x20; byte < 0x80; ++byte)
        classes[byte] = kPlainText | kPlainValue;
    for (const int special : {'<', '&'})
        classes[special] = 0;
    classes[']'] = kPlainValue;
    classes['"'] = kPlainText;
    classes['\''] = kPlainText;
    for (const int space : {' ', '\t', '\n', '\r'})
        classes[space] |= kSpace | kPlainText | kPlainValue;
    // A carriage return reads as a line feed: not a byte that reads as written.
    classes['\r'] &= static_cast<std::uint8_t>(~kPlainText);
    for (int byte = 0; byte < 0x80; ++byte) {
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        if (letter || byte == '_' || byte == ':')
            classes[byte] |= kNameStart | kName;
        if ((byte >= '0' && byte <= '9') || byte == '-' || byte == '.')
            classes[byte] |= kName;
    }
    return classes;
}

constexpr bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

const std::array<std::uint8_t, 256> kClasses = makeClasses();

// Each lead byte allows a narrower range of second bytes where a wider one would be an over-long form, a
// surrogate or beyond U+10FFFF (RFC 3629's table).
Decoded decodeUtf8(const unsigned char* at, const unsigned char* end)
{
    const unsigned char lead = at[0];
    const auto left = end - at;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !continuation(at[1]))
            return {0, 0};
        return {static_cast<char32_t>(((lead & 0x1F) << 6) | (at[1] & 0x3F)), 2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (left < 3 || at[1] < low || at[1] > high || !continuation(at[2]))
            return {0, 0};
        return {static_cast<char32_t>(((lead & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F)), 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || at[1] < low || at[1] > high || !continuation(at[2]) || !continuation(at[3]))
            return {0, 0};
        return {static_cast<char32_t>(((lead & 0x07) << 18) | ((at[1] & 0x3F) << 12) | ((at[2] & 0x3F) << 6) |
                                      (at[3] & 0x3F)),
                4};
    }
    return {0, 0};
}

bool isCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStart(char32_t c)
{
    if (c < 0x80)
        return is(static_cast<unsigned char>(c), kNameStart);
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter(char32_t c)
{
    if (c < 0x80)
        return is(static_cast<unsigned char>(c), kName);
    return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::size_t encodeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

} // namespace xml::chars

// The texts and attribute values the reader gives, decoded in place as XML reads them.

#include "xml/char_classes.h"
#include "xml/reader.h"

#include <cstring>
#include <string_view>

namespace xml {

namespace {

// The reference at `at` (checked by the reader) written at `out`; answers the bytes read.
std::size_t writeReference(const char* at, char*& out)
{
    if (at[1] == '#') {
        const bool hex = at[2] == 'x';
        const char* digit = at + (hex ? 3 : 2);
        char32_t value = 0;
        for (; *digit != ';'; ++digit) {
            const int d = *digit <= '9' ? *digit - '0' : (*digit | 0x20) - 'a' + 10;
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        out += chars::encodeUtf8(value, out);
        return static_cast<std::size_t>(digit - at) + 1;
    }
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    for (const auto& [entity, character] : kEntities) {
        if (std::memcmp(at, entity.data(), entity.size()) == 0) {
            *out++ = character;
            return entity.size();
        }
    }
    return 1; // the reader let no other '&' through
}

template <bool Attribute>
std::size_t decode(char* text, std::size_t size, bool references)
{
    const char* in = text;
    const char* end = text + size;
    // Nothing moves before the first byte that changes.
    while (in != end && *in != '\r' && !(references && *in == '&') && !(Attribute && (*in == '\n' || *in == '\t')))
        ++in;
    char* out = text + (in - text);
    while (in != end) {
        const char c = *in;
        if (c == '&' && references) {
            in += writeReference(in, out);
        } else if (c == '\r') {
            *out++ = Attribute ? ' ' : '\n';
            in += in + 1 != end && in[1] == '\n' ? 2 : 1;
        } else {
            *out++ = Attribute && (c == '\n' || c == '\t') ? ' ' : c;
            ++in;
        }
    }
    return static_cast<std::size_t>(out - text);
}

} // namespace

std::size_t decodeText(char* text, std::size_t size, bool references)
{
    return decode<false>(text, size, references);
}

std::size_t decodeAttribute(char* value, std::size_t size) { return decode<true>(value, size, true); }

bool isBlank(std::string_view raw)
{
    for (const char c : raw)
        if (!chars::is(static_cast<unsigned char>(c), chars::kSpace))
            return false;
    return true;
}

} // namespace xml

#include "xml/characters.h"

#include "utils/encoding.h"

namespace xml {

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<char32_t> firstNonXmlCharacter(std::string_view text)
{
    const std::u16string units = utils::utf8ToUtf16(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A pair stands for a character above U+FFFF, which XML allows; a surrogate alone is none.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (!isXmlCharacter(unit))
            return unit;
    }
    return std::nullopt;
}

} // namespace xml

#pragma once
// The characters of XML 1.0 as a reader meets them in UTF-8 bytes: which bytes are plain in text, in an
// attribute value or in a name, the characters above ASCII decoded strictly, and the name characters of the
// fifth edition.

#include <array>
#include <cstddef>
#include <cstdint>

namespace xml::chars {

enum : std::uint8_t {
    kNameStart = 1,  // ASCII letters, '_' and ':'
    kName = 2,       // and digits, '-' and '.'
    kSpace = 4,      // space, tab, line feed, carriage return
    kPlainText = 8,  // in text, nothing to look at: not '<', '&', ']', '\r', a control character or above ASCII
    kPlainValue = 16 // in a quoted value: not '<', '&', a quote, a control character or above ASCII
};

// The classes of each byte; bytes above ASCII have none (they begin a character to decode).
extern const std::array<std::uint8_t, 256> kClasses;

inline bool is(unsigned char byte, std::uint8_t classes) { return (kClasses[byte] & classes) != 0; }

// A character decoded from well-formed UTF-8 (shortest form, no surrogate, at most U+10FFFF) and its
// length in bytes; length 0 when the bytes at `at` are not one.
struct Decoded {
    char32_t character;
    std::size_t length;
};
Decoded decodeUtf8(const unsigned char* at, const unsigned char* end);

// XML 1.0's Char: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 and above.
bool isCharacter(char32_t c);
// NameStartChar and NameChar above ASCII.
bool isNameStart(char32_t c);
bool isNameCharacter(char32_t c);

// Appends the character as UTF-8 at `out`; answers the bytes written.
std::size_t encodeUtf8(char32_t c, char* out);

} // namespace xml::chars

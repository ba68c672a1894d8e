#pragma once
// Text and binary encodings shared by every layer: UTF-16 at the host boundary, UTF-8 inside, Base64
// for card data, certificates and signatures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// A high surrogate followed by a low one makes one code point; any other unit stands for itself.
std::string utf16ToUtf8(std::u16string_view text);

// Malformed UTF-8 (stray continuation bytes, truncated or over-long sequences) decodes to U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// Well-formed UTF-8: shortest sequences, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// Each byte becomes the character of the same value (U+0000 to U+00FF), in UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
// A device's bytes as text: unchanged when they are valid UTF-8, otherwise each byte becomes the
// character of the same value, so that the host can always recover them and no byte swallows another.
std::string bytesAsText(std::string_view bytes);

std::string encodeBase64(std::span<const std::uint8_t> bytes);
std::string encodeBase64(std::string_view bytes);
// The bytes of a Base64 text (standard alphabet, "=" padding, no line breaks); none when it is not one.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace utils

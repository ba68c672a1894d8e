#pragma once
// Decoding of the card's data objects: each value is one tag-length-value item (one-byte tags, BER-style
// lengths) whose content is a sequence of inner items. Hostile values never make it read outside them.

#include <json/value.h>

#include <span>

namespace crypto {

// {"id": outer tag, "<inner tag>": converted content, ...}, tags as two lower-case hexadecimal digits.
// `format` maps inner tags to "int", "hex", "bcd" or "prenoms"; other tags give the content as text.
Json::Value decodeDataObject(std::span<const unsigned char> value, const Json::Value& format);

} // namespace crypto

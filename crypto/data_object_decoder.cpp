#include "crypto/data_object_decoder.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

namespace crypto {

namespace {

using Bytes = std::span<const unsigned char>;

struct Item {
    unsigned char tag = 0;
    Bytes content;
};

// The item at the start of `bytes`, none when it is malformed: fewer than two bytes, a long-form length
// of 0 or more than 8 bytes or running past the end, or content longer than what is left.
std::optional<Item> readItem(Bytes bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const unsigned char first = bytes[1];
    std::size_t header = 2;
    std::uint64_t length = first;
    if (first >= 0x80) {
        const std::size_t n = first & 0x7F;
        if (n < 1 || n > 8 || n > bytes.size() - 2)
            return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < n; ++i)
            length = (length << 8) | bytes[2 + i];
        header += n;
    }
    if (length > bytes.size() - header)
        return std::nullopt;
    return Item{bytes[0], bytes.subspan(header, static_cast<std::size_t>(length))};
}

std::string tagKey(unsigned char tag) { return fmt::format("{:02x}", tag); }

std::string hexText(Bytes content)
{
    std::string text;
    text.reserve(content.size() * 2);
    for (unsigned char byte : content)
        text += fmt::format("{:02x}", byte);
    return text;
}

std::string plainText(Bytes content) { return std::string(content.begin(), content.end()); }

// The names separated by 0xFF bytes: a piece at every 0xFF (possibly empty), then the non-empty rest.
void appendNames(Json::Value& names, Bytes content)
{
    std::string piece;
    for (unsigned char byte : content) {
        if (byte == 0xFF) {
            names.append(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(byte);
        }
    }
    if (!piece.empty())
        names.append(piece);
}

std::string conversionOf(const Json::Value& format, const std::string& key)
{
    if (!format.isObject())
        return {};
    const Json::Value* member = format.find(key.data(), key.data() + key.size());
    return member && member->isString() ? member->asString() : std::string();
}

void addMember(Json::Value& object, const std::string& key, Bytes content, const std::string& conversion)
{
    if (conversion == "int") {
        // Content without a byte reads as 0.
        object[key] = content.empty() ? 0u : static_cast<unsigned>(content[0]);
    } else if (conversion == "hex" || conversion == "bcd") {
        object[key] = hexText(content);
    } else if (conversion == "prenoms") {
        Json::Value& names = object[key];
        if (!names.isArray())
            names = Json::Value(Json::arrayValue);
        appendNames(names, content);
    } else if (!object.isMember(key)) {
        object[key] = plainText(content);
    }
}

} // namespace

Json::Value decodeDataObject(Bytes value, const Json::Value& format)
{
    Json::Value object(Json::objectValue);
    if (value.empty())
        return object;
    object["id"] = tagKey(value[0]);
    const auto outer = readItem(value);
    if (!outer)
        return object;

    Bytes rest = outer->content;
    while (!rest.empty()) {
        const auto item = readItem(rest);
        if (!item) {
            // A lone trailing byte has no tag of its own.
            const std::string key = rest.size() < 2 ? "00" : tagKey(rest[0]);
            if (!object.isMember(key))
                object[key] = "";
            break;
        }
        const std::string key = tagKey(item->tag);
        addMember(object, key, item->content, conversionOf(format, key));
        const std::size_t used = static_cast<std::size_t>(item->content.data() + item->content.size() - rest.data());
        rest = rest.subspan(used);
    }
    return object;
}

} // namespace crypto

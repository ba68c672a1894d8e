/*
 * Decodes scenario byte contents: a JSON text is taken as its bytes, and an object as Base64 or as
 * one character repeated. Base64 is read in 4-character groups, where padding is marked -2 and
 * invalid characters -1. Malformed input throws ScenarioError naming its location.
 */
#include "sim/common/byte_data.h"

#include "sim/common/json_object.h"
#include "sim/common/scenario_error.h"

#include <array>

namespace sim {

namespace {

// The fill size cap, 16777216 bytes.
constexpr long long kMaxFillSize = 16 * 1024 * 1024;

int base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Digits of one 4-character group; padding '=' only at the end of the last group.
std::array<int, 4> groupDigits(const std::string& text, std::size_t start, const std::string& where)
{
    const bool last = start + 4 == text.size();
    std::array<int, 4> digits{};
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = text[start + i];
        // Padding is accepted only in the last group, at position 3, or at position 2 when
        // position 3 is also '='. So "QQ==" and "QUI=" pass, while "Q=Q=" or "QUI=" before other
        // groups throw.
        const bool padding = c == '=' && last && i >= 2 && (i == 3 || text[start + 3] == '=');
        digits[i] = padding ? -2 : base64Digit(c);
        if (digits[i] == -1)
            throw ScenarioError(where + ": invalid Base64");
    }
    return digits;
}

} // namespace

std::string decodeBase64(const std::string& text, const std::string& where)
{
    if (text.size() % 4 != 0)
        throw ScenarioError(where + ": invalid Base64 length");
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t start = 0; start < text.size(); start += 4) {
        const auto d = groupDigits(text, start, where);
        // Each group's 24 bits give up to three bytes, e.g. "QUJD" (digits 16, 20, 9, 3) gives 65,
        // 66, 67. A padded digit drops the later bytes, so "QQ==" gives one byte.
        bytes.push_back(static_cast<char>((d[0] << 2) | (d[1] >> 4)));
        if (d[2] >= 0)
            bytes.push_back(static_cast<char>(((d[1] & 0x0f) << 4) | (d[2] >> 2)));
        if (d[3] >= 0)
            bytes.push_back(static_cast<char>(((d[2] & 0x03) << 6) | d[3]));
    }
    return bytes;
}

std::string bytesFrom(const Json::Value& value, const std::string& where)
{
    // A text is returned as it is; otherwise the object must hold base64 or fill.
    if (value.isString())
        return value.asString();
    JsonObject object(value, where);
    std::string bytes;
    // If both are given, fill is never asked for, so finish() rejects it; likewise size is
    // rejected next to base64.
    if (const auto base64 = object.optionalText("base64")) {
        bytes = decodeBase64(*base64, object.where("base64"));
    } else if (const auto fill = object.optionalText("fill")) {
        if (fill->size() != 1)
            throw ScenarioError(object.where("fill") + ": one character is expected");
        // size is required here, from 0 (empty result) to the cap.
        bytes.assign(static_cast<std::size_t>(object.requiredInteger("size", 0, kMaxFillSize)), fill->front());
    } else {
        throw ScenarioError(where + ": a text, {\"base64\": ...} or {\"fill\": ..., \"size\": ...} is expected");
    }
    object.finish();
    return bytes;
}

} // namespace sim

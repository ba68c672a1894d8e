#pragma once
// Decodes the text of a scanned GS1 code (Application Identifiers, each followed by its data) into a JSON
// object. Check digits and the characters of a value are never checked.
//
//   {"raw": input, "success": true, "ais": {AI: {"value", "name"[, "date_formatted"]}}[, "unparsed": rest]}
//   {"success": false, "error": "Empty input" | "No valid GS1 Application Identifiers found in: " + input}

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace gs1 {

// The group separator (FNC1 as transmitted), which ends a variable-length value.
inline constexpr char kGroupSeparator = '\x1D';

class GS1Parser {
public:
    GS1Parser();

    // Fails only when a date value does not start with a number (see formatDate).
    Json::Value parse(std::string_view input);
    // The text of the last error answer, empty when there was none.
    const std::string& lastError() const { return lastError_; }

private:
    struct Entry {
        std::string name;
        std::int32_t fixedLength;
        std::int32_t maxLength;
    };

    Json::Value failure(std::string error);
    // Reads the value of `entry` at `position` and moves past it.
    std::string readValue(std::string_view text, std::size_t& position, const Entry& entry) const;

    std::string lastError_;
    std::map<std::string, Entry, std::less<>> table_;
};

} // namespace gs1

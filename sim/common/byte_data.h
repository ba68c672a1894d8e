#pragma once
// Byte contents described in a scenario: card reads, labels, information blocks.

#include <json/value.h>

#include <string>

namespace sim {

// Decodes one of:
//   "text"                           the text's UTF-8 bytes;
//   {"base64": "..."}                 arbitrary bytes (for texts in another code page);
//   {"fill": "A", "size": 100001}    one character repeated, for size limits.
// Throws ScenarioError, naming `where`, for anything else.
std::string bytesFrom(const Json::Value& value, const std::string& where);

// Strict Base64 (with padding); throws ScenarioError naming `where` on malformed input.
std::string decodeBase64(const std::string& text, const std::string& where);

} // namespace sim

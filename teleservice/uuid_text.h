#pragma once
// The identifiers of the SOAP header.

#include <functional>
#include <string>

namespace teleservice {

// A new UUID as a text stream writes it with a line end: 36 characters, lower-case hexadecimal groups
// 8-4-4-4-12, then one line feed, which stays in the element text.
std::string makeUuidText(const std::function<std::string()>& newUuid);

} // namespace teleservice

#pragma once
// The identifiers of the SOAP header.

#include "core/seams.h"

#include <functional>
#include <string>

namespace teleservice {

// A new UUID as a text stream writes it with a line end: 36 characters, lower-case hexadecimal groups
// 8-4-4-4-12, then one line feed, which stays in the element text. The identifier comes from the
// process's seam unless a source is given.
std::string makeUuidText(const std::function<std::string()>& newUuid = core::newUuid);

} // namespace teleservice

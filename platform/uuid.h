#pragma once
#include <string>

namespace platform {

// A random (version 4) UUID in its 36-character text form, lower-case hexadecimal with hyphens.
// Throws std::runtime_error when the system gives no random bytes.
std::string randomUuid();

} // namespace platform

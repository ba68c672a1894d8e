#include "teleservice/uuid_text.h"

namespace teleservice {

// Appends the line feed to whatever the source returns, without checking its form.
std::string makeUuidText(const std::function<std::string()>& newUuid) { return newUuid() + "\n"; }

} // namespace teleservice

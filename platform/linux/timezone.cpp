#include "platform/timezone.h"

namespace platform {

// The date library is built on the system's zoneinfo here: it has nothing to install, and reads nothing
// of the folder.
std::optional<std::string> installTimeZoneDatabase(const std::filesystem::path&) { return std::nullopt; }

} // namespace platform

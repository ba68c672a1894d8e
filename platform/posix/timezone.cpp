#include "platform/timezone.h"

namespace platform {

// The date library is built on the system's zoneinfo here: it has nothing to install.
void installTimeZoneDatabase(const std::filesystem::path&) {}

} // namespace platform

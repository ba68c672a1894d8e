#pragma once
#include <filesystem>

namespace platform {

// Points the date library at its time-zone database. Where the library reads the system's own
// database, the folder is only checked and nothing needs installing.
void installTimeZoneDatabase(const std::filesystem::path& folder);

} // namespace platform

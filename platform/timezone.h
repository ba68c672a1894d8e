#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Points the date library at its time-zone database. Where the library reads the system's own
// database, nothing needs installing. Where it reads the folder's files, a folder holding anything but
// files and folders (a named pipe would hold the host) is not installed: the answer says which entry and
// why; none when installed.
std::optional<std::string> installTimeZoneDatabase(const std::filesystem::path& folder);

} // namespace platform

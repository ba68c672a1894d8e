#include "platform/timezone.h"

#include <date/tz.h>

namespace platform {

// The Windows build of the date library carries no database of its own: it reads the one shipped in
// the plug-in's resources.
void installTimeZoneDatabase(const std::filesystem::path& folder)
{
    date::set_install(folder.string());
    date::reload_tzdb();
}

} // namespace platform

#include "platform/timezone.h"

#include "platform/windows/text.h"

#include <date/tz.h>

namespace platform {

// The Windows build of the date library carries no database of its own: it reads the one shipped in
// the plug-in's resources, through narrow file names, so the folder goes in the system code page (a
// plug-in under "C:\Users\Hélène" must still find it).
void installTimeZoneDatabase(const std::filesystem::path& folder)
{
    date::set_install(windows::narrowFileName(folder));
    date::reload_tzdb();
}

} // namespace platform

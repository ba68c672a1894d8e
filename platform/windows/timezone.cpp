#include "platform/timezone.h"

#include "platform/file_errors.h"
#include "platform/windows/text.h"

#include <date/tz.h>

namespace platform {

namespace {

// The date library opens the folder's files with a stream, which would wait on anything but a regular file
// (a pipe a link leads to): the first entry that is neither a file nor a folder, if any.
std::optional<std::filesystem::path> notRegularEntry(const std::filesystem::path& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code unreadable;
        const auto status = entry.status(unreadable);
        if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
            return entry.path();
    }
    return std::nullopt;
}

} // namespace

// The Windows build of the date library carries no database of its own: it reads the one shipped in
// the plug-in's resources, through narrow file names, so the folder goes in the system code page (a
// plug-in under "C:\Users\Hélène" must still find it).
std::optional<std::string> installTimeZoneDatabase(const std::filesystem::path& folder)
{
    if (const auto entry = notRegularEntry(folder))
        return windows::narrow(entry->wstring()) + " : " + describeFileError(notRegularFile());
    date::set_install(windows::narrowFileName(folder));
    date::reload_tzdb();
    return std::nullopt;
}

} // namespace platform

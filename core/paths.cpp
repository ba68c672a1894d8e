/*
 * Derives fixed locations from the module's own file and the user's profile folder, and keeps the
 * CA file path in the process holder, where it is set once and read from anywhere.
 */
#include "core/paths.h"

#include "core/process.h"
#include "core/seams.h"
#include "platform/environment.h"
#include "platform/module_path.h"

namespace paths {

std::filesystem::path modulePath() { return platform::modulePath(); }

// Example: <root>/MacOS/plugin gives <root>/Resources, because the first parent_path drops the
// file and the second drops its folder.
std::filesystem::path resourcesFolder() { return modulePath().parent_path().parent_path() / "Resources"; }

std::filesystem::path logFilePath()
{
    // The profile is found through the environment seam, so tests can supply their own.
    const auto profile = platform::userProfileFolder(core::environmentVariable);
    if (!profile)
        return {};
    return *profile / "Documents" / "norel_soap" / "logKavoPlug.log";
}

const std::string& caFilePath() { return core::process().caFilePath; }

void setCaFilePath(std::string path) { core::process().caFilePath = std::move(path); }

} // namespace paths

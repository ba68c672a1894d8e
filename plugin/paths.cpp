/*
 * Derives the plug-in's file locations from the module's own path and the user profile. The CA
 * file path is set at run time and kept in one function-local string.
 */
#include "plugin/paths.h"

#include "platform/environment.h"
#include "platform/module_path.h"

namespace paths {

namespace {
std::string& caFile()
{
    static std::string path;
    return path;
}
} // namespace

std::filesystem::path modulePath() { return platform::modulePath(); }

// Two levels up from the module file: ".../A/B/module" gives ".../A/Resources".
std::filesystem::path resourcesFolder() { return modulePath().parent_path().parent_path() / "Resources"; }

std::filesystem::path logFilePath()
{
    const auto profile = platform::userProfileFolder();
    if (!profile)
        return {};
    return *profile / "Documents" / "norel_soap" / "logKavoPlug.log";
}

const std::string& caFilePath() { return caFile(); }

void setCaFilePath(std::string path) { caFile() = std::move(path); }

} // namespace paths

/*
 * Reads and sets process environment variables with getenv and setenv, the last overwriting any
 * value already there; userProfileFolder asks the given lookup, not the environment directly.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> environmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void setEnvironmentVariable(const std::string& name, const std::string& value)
{
    ::setenv(name.c_str(), value.c_str(), 1);
}

std::optional<std::filesystem::path> userProfileFolder(const EnvironmentLookup& lookup)
{
    // USERPROFILE wins whenever the lookup gives it; HOME is asked only otherwise.
    if (auto profile = lookup("USERPROFILE"))
        return std::filesystem::path(*profile);
    if (auto home = lookup("HOME"))
        return std::filesystem::path(*home);
    return std::nullopt;
}

} // namespace platform

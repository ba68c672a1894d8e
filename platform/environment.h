#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Value of an environment variable in UTF-8, none when unset.
std::optional<std::string> environmentVariable(const std::string& name);
// Sets a variable of the process's environment (UTF-8), as a host may between two calls.
void setEnvironmentVariable(const std::string& name, const std::string& value);

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// The user's profile folder from the variables `lookup` gives: "USERPROFILE", falling back to "HOME"
// where the system has no such variable.
std::optional<std::filesystem::path> userProfileFolder(const EnvironmentLookup& lookup);

} // namespace platform

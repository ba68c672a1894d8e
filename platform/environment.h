#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Value of an environment variable in UTF-8, none when unset.
std::optional<std::string> environmentVariable(const std::string& name);

// The user's profile folder: "USERPROFILE", falling back to "HOME" where the system has no such variable.
std::optional<std::filesystem::path> userProfileFolder();

// Folder of system libraries used to build the PKCS#11 library candidates ("SYSTEMROOT" on Windows).
std::optional<std::string> systemRootFolder();

} // namespace platform

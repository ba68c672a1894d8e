#pragma once
#include <filesystem>

namespace platform {

// Full file name of the module (shared library or executable) holding this code.
std::filesystem::path modulePath();

} // namespace platform

namespace platform {

// Full file name of the running executable.
std::filesystem::path executablePath();

} // namespace platform

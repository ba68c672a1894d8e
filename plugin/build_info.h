#pragma once
// Facts about this build, written at start-up and answered by the version command.

#include <string>

namespace build_info {

inline constexpr const char* kPluginVersion = "v1.2.1";

std::string compilerName();
std::string compilerVersion(); // major.minor
std::string architecture();

std::string zlibVersion();
std::string opensslVersion();
std::string jsoncppVersion();
int pugixmlVersion();
std::string curlVersion();

} // namespace build_info

#pragma once
#include <chrono>
#include <string>

namespace assertion {

// "2024-03-01T09:05:07Z": UTC at whole seconds. Throws std::runtime_error "time_t value out of range"
// for a time whose calendar date cannot be represented.
std::string issueInstantText(std::chrono::sys_seconds when);
std::string issueInstantText(std::chrono::system_clock::time_point when);

} // namespace assertion

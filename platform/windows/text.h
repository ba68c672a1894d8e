#pragma once
// UTF-16 <-> UTF-8 through the system, for the Windows implementations only.
#include <string>

namespace platform::windows {

std::string narrow(const std::wstring& wide);
std::wstring widen(const std::string& utf8);

} // namespace platform::windows

/*
 * Reads and sets the process's environment variables through the wide Windows calls, converting
 * names and values between narrow and wide text, and finds the user's profile folder through a
 * given lookup.
 */
#include "platform/environment.h"

#include "platform/windows/text.h"

#include <windows.h>

namespace platform {

std::optional<std::string> environmentVariable(const std::string& name)
{
    std::wstring wideName = windows::widen(name);
    // With no buffer, the call answers the size needed, NUL included; 0 is taken to mean there is
    // no such variable.
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // The second call answers the length without the NUL, so the slot kept for the terminator is
    // cut off.
    value.resize(length);
    return windows::narrow(value);
}

void setEnvironmentVariable(const std::string& name, const std::string& value)
{
    SetEnvironmentVariableW(windows::widen(name).c_str(), windows::widen(value).c_str());
}

std::optional<std::filesystem::path> userProfileFolder(const EnvironmentLookup& lookup)
{
    if (auto profile = lookup("USERPROFILE"))
        return std::filesystem::path(windows::widen(*profile));
    return std::nullopt;
}

} // namespace platform

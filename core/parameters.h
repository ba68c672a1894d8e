#pragma once
// The host's run-time parameters: named texts kept in memory for the life of the plug-in.

#include <optional>
#include <string>

namespace parameters {

// The proxy of the requests and downloads (README "Command reference"): its address, or "DIRECT" for none
// whatever the environment and the system say, and the credentials it asks for.
inline constexpr const char* kProxy = "Proxy";
inline constexpr const char* kProxyUser = "ProxyUser";
inline constexpr const char* kProxyPassword = "ProxyPassword";

void setParameter(const std::string& name, const std::string& value);
// The stored value, or the empty text for a name never set.
std::string getParameter(const std::string& name);
// The stored value, or none for a name never set (a value set to the empty text is one).
std::optional<std::string> findParameter(const std::string& name);
// A numeric parameter, or the fallback when it was never set; fails like the standard conversion.
int integerParameter(const std::string& name, int fallback);

// A parameter's value as the log and command 8 show it: the proxy's credentials as stars, and so the user
// and password of the "Proxy" and "URL" addresses; any other value as it is.
std::string shownValue(const std::string& name, const std::string& value);

} // namespace parameters

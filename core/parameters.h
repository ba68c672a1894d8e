#pragma once
// The host's run-time parameters: named texts kept in memory for the life of the plug-in.

#include <optional>
#include <string>

namespace parameters {

void setParameter(const std::string& name, const std::string& value);
// The stored value, or the empty text for a name never set.
std::string getParameter(const std::string& name);
// The stored value, or none for a name never set (a value set to the empty text is one).
std::optional<std::string> findParameter(const std::string& name);
// A numeric parameter, or the fallback when it was never set; fails like the standard conversion.
int integerParameter(const std::string& name, int fallback);

} // namespace parameters

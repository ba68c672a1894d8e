#pragma once
// The host's parameters of a request ("URL", "Timeout"), checked before anything leaves: a text libcurl
// would read only up to a NUL, or refuse, fails the command naming the parameter instead of a request
// sent elsewhere or a transfer that "fails" for no stated reason.

#include <string>
#include <string_view>

namespace transport {

// The insurer's LPS endpoint, used when the host set no "URL".
inline constexpr const char* kDefaultEndpoint = "https://services-ps.ameli.fr/lps";

struct RequestTimeout {
    long seconds;
    const char* expression; // as the log shows it
};

// The parameter "URL", else the insurer's endpoint. Throws PluginException (code -1) for a URL with a
// NUL, one that is not https, and one libcurl does not read.
std::string endpointUrl();

// The parameter "Timeout", 10 seconds when the host set none. A text without leading digits fails as the
// standard conversion does ("invalid stoi argument", "stoi argument out of range"); a NUL or a negative
// number fails naming the parameter.
RequestTimeout requestTimeout();

// Throws PluginException (code -1) naming `what` when the value holds a NUL; the value itself is never
// quoted (it may be a password).
void refuseNul(std::string_view what, std::string_view value);

// The host of a URL as libcurl reads it (a scheme guessed when missing), empty when it reads none.
std::string urlHost(const std::string& url);

} // namespace transport

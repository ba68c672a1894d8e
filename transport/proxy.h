#pragma once
// The proxy of a request or a download, chosen as a practice's network has it: the one the host names
// (parameter "Proxy", "DIRECT" for none), else the environment's variables (as libcurl reads them), else
// the system's settings (Windows: WinHTTP's per-user settings and configuration script). Its credentials
// are the parameters "ProxyUser" and "ProxyPassword", else those of its address; every scheme the proxy
// offers is tried (Basic, Digest, NTLM, Negotiate), and on Windows, without credentials, NTLM and Negotiate
// use the logged-in user's. libcurl gets the address without credentials and the credentials apart, so
// that they show nowhere.

#include "platform/system_proxy.h"
#include "transport/option_chain.h"
#include "transport/trace.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace transport {

struct ProxySetting {
    std::string url;      // "scheme://host:port" without credentials; empty: no proxy
    std::string noProxy;  // the hosts reached directly (libcurl's list, from the environment)
    std::string user;
    std::string password;
    bool credentials = false;      // a user or a password was given
    bool logonCredentials = false; // none given, and the logged-in user's stand in (Windows)
    std::string origin;            // where it was found, for the log and the doctor's report
};

// Where the proxy settings come from: the process's own by default, a test's otherwise.
struct ProxySources {
    std::function<std::optional<std::string>(const std::string&)> parameter;
    std::function<std::optional<std::string>(const std::string&)> environment;
    std::function<std::optional<platform::SystemProxy>(const std::string&)> system;
    // Whether libcurl can use the logged-in user's credentials (its Windows SSPI).
    bool logonCredentials = false;
};
ProxySources processProxySources();

// The proxy of a request to `target`. Throws PluginException (code -1) naming the setting when an address
// or a credential holds a NUL, or an address is not one libcurl reads.
ProxySetting chooseProxy(const std::string& target, const ProxySources& sources);

// Sets the proxy options of a handle (every request: the handle keeps options from one to the next).
void applyProxy(OptionChain& options, const ProxySetting& proxy);
// The proxy's credentials, never to show in libcurl's trace.
void maskProxyCredentials(TraceMask& mask, const ProxySetting& proxy);
// "http://host:3128 (variable https_proxy)", "http://host:3128 (paramètre \"Proxy\", identifiant fourni)",
// "aucun (paramètre \"Proxy\" : DIRECT)": for the log.
std::string describeProxy(const ProxySetting& proxy);

// The proxy WinHTTP's text names for a scheme: "host:port", or the entry "https=host:port" of a list
// ("http=a:1;https=b:2"); empty when it names none for that scheme.
std::string systemProxyFor(std::string_view list, std::string_view scheme);
// Whether WinHTTP's bypass list ("<local>;*.example.fr;10.*") sends the host directly.
bool bypassedBySystem(std::string_view host, std::string_view bypassList);

} // namespace transport

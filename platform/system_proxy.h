#pragma once
// The proxy the system's own settings name for a URL. On Windows: the user's settings as WinHTTP reads
// them (automatic detection or a configuration script first, resolved by WinHTTP for the URL, then the
// proxy set by hand with its bypass list). Other systems have no such settings: their proxies are the
// environment's variables.

#include <optional>
#include <string>

namespace platform {

struct SystemProxy {
    // WinHTTP's text: "host:port", "http=host:port;https=host:port", or a list of those; empty: direct.
    std::string proxy;
    // The hosts reached directly, separated by ';' (WinHTTP's "<local>" for names without a dot).
    std::string bypass;
    // Which setting gave it, for the log.
    std::string origin;
};

// None where the system has no proxy settings for the user.
std::optional<SystemProxy> systemProxy(const std::string& url);

} // namespace platform

#pragma once
// libcurl's trace of an exchange, in the log at DEBUG, without the credentials it carries: the value of
// every "Authorization" and "Proxy-Authorization" header (Basic carries the password, NTLM the user), the
// user libcurl names when it authenticates, and any text of a secret the exchange was given, wherever
// libcurl would repeat it.

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

namespace transport {

class TraceMask {
public:
    void clear() { secrets_.clear(); }
    // A text never to show; an empty one is ignored.
    void add(const std::string& secret);
    std::string masked(std::string_view text) const;

private:
    std::vector<std::string> secrets_;
};

// The trace's line prefix of each kind of libcurl's data, "(CURL INFO) " and so on.
std::string_view tracePrefix(curl_infotype kind);

// libcurl's debug callback; its data is the exchange's TraceMask. The answer's body shows as its size
// only: the body itself is logged once, whole or cut, after the transfer.
int traceExchange(CURL* handle, curl_infotype kind, char* data, std::size_t size, void* mask);

} // namespace transport

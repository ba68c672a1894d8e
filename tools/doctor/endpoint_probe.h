#pragma once
// One plain GET to the endpoint, to see how far an exchange gets: the name resolved, the TCP connection,
// the TLS handshake verified against the CA file (with the plug-in's TLS floor), an HTTP answer and its Date
// header, all through the proxy the plug-in would take. Nothing is posted. And the tunnel alone: whether
// that proxy opens one to the endpoint.

#include "transport/proxy.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace doctor {

struct EndpointProbe {
    enum class Stage { resolve, connect, tls, http, answered };
    Stage failedAt = Stage::answered; // the step that failed; answered when an HTTP answer came
    std::string error;                // libcurl's text for the failure
    long status = 0;                  // the HTTP status
    double resolveMs = 0, connectMs = 0, tlsMs = 0, totalMs = 0;
    std::string serverSubject; // the server certificate, as libcurl shows it
    std::string serverExpiry;
    std::optional<std::time_t> serverDate; // the Date header
    std::time_t localDate = 0;             // the workstation's clock when the answer came
    std::string cause;                     // the plug-in's French cause of the failure
};

struct ProbeLimits {
    std::chrono::seconds connect{5};
    std::chrono::seconds total{10};
};

EndpointProbe probeEndpoint(const std::string& url, const std::filesystem::path& caFile,
                            const transport::ProxySetting& proxy, ProbeLimits limits = {});

struct TunnelProbe {
    bool opened = false;
    long status = 0;   // the proxy's answer to CONNECT
    std::string cause; // why it did not open, in French
};

// A CONNECT to the endpoint's host and port through the proxy, and nothing more.
TunnelProbe probeTunnel(const std::string& url, const transport::ProxySetting& proxy, ProbeLimits limits = {});

} // namespace doctor

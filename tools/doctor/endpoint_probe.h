#pragma once
// One plain GET to the endpoint, to see how far an exchange gets: the name resolved, the TCP connection,
// the TLS handshake verified against the CA file, an HTTP answer and its Date header. Nothing is posted.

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
    std::string proxy;                     // the proxy variable in effect, empty for none
};

struct ProbeLimits {
    std::chrono::seconds connect{5};
    std::chrono::seconds total{10};
};

EndpointProbe probeEndpoint(const std::string& url, const std::filesystem::path& caFile, ProbeLimits limits = {});

} // namespace doctor

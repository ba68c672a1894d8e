/*
 * Runs real libcurl exchanges against the endpoint and reports how far each one got. probeEndpoint
 * makes a GET on a fresh easy handle. It verifies the peer and the host name against the given CA
 * file, records certificate info and throws the body away. setCommonOptions then adds the time
 * bounds, the TLS floor callback, the error buffer and the proxy. After the transfer, the phase
 * timings and the first certificate are read whatever the outcome; on failure, failedStage names
 * the step and causeOf words the failure as the plug-in would. probeTunnel cuts the URL down to
 * host and port with tunnelTarget and only asks the proxy to open a CONNECT tunnel. In both probes
 * the error buffer and the handle live in the same stack frame as the transfer and the reads after
 * it.
 */
#include "tools/doctor/endpoint_probe.h"

#include "core/seams.h"
#include "transport/easy_handle.h"
#include "transport/option_chain.h"
#include "transport/request_parameters.h"
#include "transport/tls_floor.h"
#include "transport/transfer_failure.h"

#include <curl/curl.h>

#include <array>
#include <string_view>

namespace doctor {

namespace {

// Write callback that accepts every byte and stores none: returning size * count tells libcurl the
// whole chunk was taken, and any other value would abort the transfer with a write error.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

// Reads one of libcurl's microsecond timing counters as milliseconds: 153400 µs gives 153.4. When
// getinfo fails, the counter keeps its zero start, so a timing libcurl never set reads as 0 ms.
double milliseconds(CURL* handle, CURLINFO info)
{
    curl_off_t micros = 0;
    curl_easy_getinfo(handle, info, &micros);
    return static_cast<double>(micros) / 1000.0;
}

// The server's clock from the answer's "Date" header, when it sent one libcurl can read.
std::optional<std::time_t> serverDate(CURL* handle)
{
    curl_header* date = nullptr;
    // Looks for the first Date header (index 0) among the server's headers (CURLH_HEADER) of the
    // last request (-1). A missing header or a null value gives no date.
    if (curl_easy_header(handle, "Date", 0, CURLH_HEADER, -1, &date) != CURLHE_OK || !date->value)
        return std::nullopt;
    // curl_getdate returns seconds since the epoch, or -1 for text it cannot parse, which is
    // treated as no date.
    const std::time_t parsed = curl_getdate(date->value, nullptr);
    if (parsed == -1)
        return std::nullopt;
    return parsed;
}

// The subject and expiry of the first certificate the server sent.
void readServerCertificate(CURL* handle, EndpointProbe& probe)
{
    curl_certinfo* info = nullptr;
    // The certificate list is filled only because probeEndpoint sets CURLOPT_CERTINFO. With no
    // certificate seen, for example on plain http or a failure before the handshake, both fields
    // stay empty.
    if (curl_easy_getinfo(handle, CURLINFO_CERTINFO, &info) != CURLE_OK || !info || info->num_of_certs < 1)
        return;
    // Each certificate's list holds "Name:value" strings, and index 0 is the server's own
    // certificate. The prefixes are cut by their length: "Subject:" has 8 characters and "Expire
    // date:" has 12, so "Subject:CN=x" keeps "CN=x".
    for (curl_slist* item = info->certinfo[0]; item; item = item->next) {
        const std::string_view entry(item->data);
        if (entry.starts_with("Subject:"))
            probe.serverSubject = std::string(entry.substr(8));
        else if (entry.starts_with("Expire date:"))
            probe.serverExpiry = std::string(entry.substr(12));
    }
}

// The codes counted as a failed handshake or certificate check, as opposed to a failure to
// resolve, to connect or in the HTTP exchange.
bool tlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

// Maps the CURLcode of a failed transfer to the first step that did not complete. Resolve and
// connect errors map directly, then the TLS family does; any other code except a time-out is put
// at the http stage.
EndpointProbe::Stage failedStage(CURLcode code, CURL* handle, bool secure)
{
    if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY)
        return EndpointProbe::Stage::resolve;
    if (code == CURLE_COULDNT_CONNECT)
        return EndpointProbe::Stage::connect;
    if (tlsFailure(code))
        return EndpointProbe::Stage::tls;
    if (code != CURLE_OPERATION_TIMEDOUT)
        return EndpointProbe::Stage::http;
    // A time-out: the timings say how far the exchange got.
    if (milliseconds(handle, CURLINFO_CONNECT_TIME_T) == 0)
        return EndpointProbe::Stage::connect;
    // A time-out with no connect time never got a TCP connection. On https, a connect time with no
    // app-connect time stopped in the handshake: connect 40 ms and app-connect 0 gives tls. On
    // plain http the app-connect counter is never set, so secure guards that test.
    if (secure && milliseconds(handle, CURLINFO_APPCONNECT_TIME_T) == 0)
        return EndpointProbe::Stage::tls;
    return EndpointProbe::Stage::http;
}

// The options every probe has: its bounds, the plug-in's TLS floor and proxy, libcurl's error text.
void setCommonOptions(CURL* handle, const transport::ProxySetting& proxy, const ProbeLimits& limits, char* error)
{
    // Both bounds are whole seconds from ProbeLimits (5 and 10 by default). CONNECTTIMEOUT bounds
    // the connection phase and TIMEOUT the whole transfer; going over either ends with
    // CURLE_OPERATION_TIMEDOUT, which failedStage then places using the timings.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
    // NOSIGNAL makes libcurl time out without signals, which it needs when transfers may run
    // outside the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes its detailed message here, so the buffer must hold CURL_ERROR_SIZE bytes and
    // outlive the transfer.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    // applyTlsFloor is called on each new TLS context, so the probe negotiates under the same TLS
    // floor as the plug-in.
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, transport::applyTlsFloor);
    transport::OptionChain options(handle);
    transport::applyProxy(options, proxy);
}

// What the plug-in would say of a failed exchange.
std::string causeOf(CURL* handle, CURLcode code, const char* error, const std::string& url,
                    const transport::ProxySetting& proxy)
{
    // Fills the outcome record that transport::failureCause reads, so the cause has the plug-in's
    // own wording. The verify result, the proxy's CONNECT status and the OS error come straight
    // from the handle after the transfer; either form of proxy credentials counts.
    transport::TransferOutcome outcome;
    outcome.result = code;
    outcome.detail = error;
    outcome.server = transport::urlHost(url);
    outcome.proxy = proxy.url;
    outcome.proxyCredentials = proxy.credentials || proxy.logonCredentials;
    curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &outcome.verifyResult);
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &outcome.proxyStatus);
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &outcome.osError);
    return transport::failureCause(outcome);
}

// "http://HOST:PORT" of the endpoint: the target of a CONNECT and no more.
std::string tunnelTarget(const std::string& url)
{
    CURLU* parsed = curl_url();
    std::string target;
    char* host = nullptr;
    char* port = nullptr;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        target = std::string("http://") + host + ":" + port;
    // curl_free and curl_url_cleanup accept null, so the same cleanup runs whether parsing
    // succeeded or not.
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return target;
}

} // namespace

// Timings and the server certificate are read on every path, so a TLS failure still shows how long
// resolving and connecting took. The status and the server date are read only when an answer came.
EndpointProbe probeEndpoint(const std::string& url, const std::filesystem::path& caFile,
                            const transport::ProxySetting& proxy, ProbeLimits limits)
{
    EndpointProbe probe;
    auto easy = transport::EasyHandle::create();
    CURL* handle = easy.get();
    // Zeroed so that an untouched buffer is told apart from a message: error[0] is tested below.
    std::array<char, CURL_ERROR_SIZE> error{};
    const std::string ca = caFile.string();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    // Peer verification against the CA file plus VERIFYHOST 2, which requires the certificate's
    // name to match the host.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardBody);
    setCommonOptions(handle, proxy, limits, error.data());

    const CURLcode code = curl_easy_perform(handle);
    // The local clock is read once the transfer has ended, for checkClock to compare with the
    // server's Date.
    probe.localDate = std::chrono::system_clock::to_time_t(core::now());
    probe.resolveMs = milliseconds(handle, CURLINFO_NAMELOOKUP_TIME_T);
    probe.connectMs = milliseconds(handle, CURLINFO_CONNECT_TIME_T);
    probe.tlsMs = milliseconds(handle, CURLINFO_APPCONNECT_TIME_T);
    probe.totalMs = milliseconds(handle, CURLINFO_TOTAL_TIME_T);
    readServerCertificate(handle, probe);
    if (code != CURLE_OK) {
        char* scheme = nullptr;
        curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme);
        // libcurl may report the scheme in upper or lower case, so both are accepted.
        const bool secure = scheme && (std::string_view(scheme) == "https" || std::string_view(scheme) == "HTTPS");
        probe.failedAt = failedStage(code, handle, secure);
        // libcurl's detailed text when it wrote one, otherwise the generic text for the code.
        probe.error = error[0] ? std::string(error.data()) : std::string(curl_easy_strerror(code));
        probe.cause = causeOf(handle, code, error.data(), url, proxy);
        return probe;
    }
    // Only this path leaves failedAt at answered. Any HTTP status, 404 or 500 included, counts as
    // an answer.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &probe.status);
    probe.serverDate = serverDate(handle);
    return probe;
}

// HTTPPROXYTUNNEL with CONNECT_ONLY stops the transfer once the tunnel is set up, so nothing
// reaches the endpoint itself. The tunnel counts as opened only for CURLE_OK together with a 2xx
// answer to CONNECT. With no proxy there is no CONNECT, so status stays 0 and opened stays false.
TunnelProbe probeTunnel(const std::string& url, const transport::ProxySetting& proxy, ProbeLimits limits)
{
    TunnelProbe probe;
    auto easy = transport::EasyHandle::create();
    CURL* handle = easy.get();
    std::array<char, CURL_ERROR_SIZE> error{};
    // An empty target, which comes from an unparsable URL, makes the transfer fail and so reports
    // the tunnel as not opened.
    const std::string target = tunnelTarget(url);
    curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
    setCommonOptions(handle, proxy, limits, error.data());
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &probe.status);
    probe.opened = code == CURLE_OK && probe.status >= 200 && probe.status < 300;
    // The cause is built from the original URL, so it names the endpoint's host rather than the
    // rebuilt target.
    if (!probe.opened)
        probe.cause = causeOf(handle, code, error.data(), url, proxy);
    return probe;
}

} // namespace doctor

/*
 * Picks the HTTP transport the plug-in uses and implements the real one over libcurl. postSoap
 * drives the process-wide SOAP client and copies status, headers and body into an answer stamped
 * just before and after the exchange. download fetches a URL on a fresh easy handle through the
 * chosen proxy, bounded in connect time, total time and size by the transport limits, and turns
 * every failure into a std::runtime_error.
 */
#include "transport/http.h"

#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "transport/bounded_text.h"
#include "transport/curl_calls.h"
#include "transport/dump_files.h"
#include "transport/easy_handle.h"
#include "transport/option_chain.h"
#include "transport/proxy.h"
#include "transport/request_parameters.h"
#include "transport/state.h"
#include "transport/transfer_failure.h"
#include "utils/number.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace transport {

namespace {

// The cause of a failed download, in French.
std::string downloadFailure(CURL* handle, CURLcode result, const char* detail, const std::string& url,
                            const ProxySetting& proxy, const Limits& limits)
{
    // timeoutFromHost is false because these timeouts are the download limits. libcurl's proxy
    // CONNECT status and OS error are added so that failureCause can word the cause.
    TransferOutcome outcome;
    outcome.timeoutSeconds = limits.downloadSeconds;
    outcome.timeoutFromHost = false;
    outcome.connectSeconds = limits.downloadConnectSeconds;
    outcome.result = result;
    outcome.detail = detail;
    outcome.server = urlHost(url);
    outcome.proxy = proxy.url;
    outcome.proxyCredentials = proxy.credentials || proxy.logonCredentials;
    curl().longInfo(handle, CURLINFO_HTTP_CONNECTCODE, &outcome.proxyStatus);
    curl().longInfo(handle, CURLINFO_OS_ERRNO, &outcome.osError);
    return failureCause(outcome);
}

} // namespace

core::HttpTransport& http()
{
    // The real transport is built once, on first use. A double in the process seams is looked up
    // on every call, so installing or removing it takes effect at once.
    static CurlHttpTransport real;
    const auto& installed = core::process().seams.http;
    return installed ? *installed : real;
}

core::SoapAnswer CurlHttpTransport::postSoap(const core::SoapRequest& request)
{
    setUpClient();
    SoapHttpClient& client = transportState().client;
    client.setRequest(request.envelope);
    logger::info("Envoi du SOAP");
    core::SoapAnswer answer;
    answer.requested = core::now();
    client.perform(request.mutualTls, dumpFolder(request.dumpFolder), transportState().limits);
    answer.answered = core::now();
    answer.status = client.status();
    answer.headers = client.headerText();
    answer.body = client.answerBody();
    return answer;
}

std::string CurlHttpTransport::download(const std::string& url)
{
    // A publication server that accepts the connection and then says nothing, or sends without end, must
    // hold neither the host's start-up nor its memory: the chains are a few kilobytes.
    const Limits& limits = transportState().limits;
    const ProxySetting proxy = chooseProxy(url, processProxySources());
    const EasyHandle handle = EasyHandle::create();
    BoundedText body;
    // The size is bounded twice: appendBounded writes into body under this limit, and
    // CURLOPT_MAXFILESIZE lets libcurl refuse a transfer whose announced size is larger.
    body.reset(limits.downloadBytes);
    std::array<char, CURL_ERROR_SIZE> error{};
    OptionChain options(handle.get());
    options.callback(CURL_OPTION(CURLOPT_WRITEFUNCTION), appendBounded, "appendBounded")
        .pointer(CURL_OPTION(CURLOPT_WRITEDATA), &body, "&body")
        .pointer(CURL_OPTION(CURLOPT_ERRORBUFFER), error.data(), "error")
        .url(CURL_OPTION(CURLOPT_URL), url.c_str(), "url")
        .number(CURL_OPTION(CURLOPT_CONNECTTIMEOUT), limits.downloadConnectSeconds, "limits.downloadConnectSeconds")
        .number(CURL_OPTION(CURLOPT_TIMEOUT), limits.downloadSeconds, "limits.downloadSeconds")
        .number(CURL_OPTION(CURLOPT_MAXFILESIZE), static_cast<long>(limits.downloadBytes), "limits.downloadBytes");
    // The chains come through the proxy the requests take.
    applyProxy(options, proxy);
    logger::info("    Proxy : {}", describeProxy(proxy));
    // After a failed option the handle is only partly set up, so nothing is performed and
    // libcurl's text for the failing code is thrown.
    if (!options.ok())
        throw std::runtime_error(curl_easy_strerror(options.result()));
    const CURLcode result = curl().perform(handle.get());
    // This is checked before the result, so an overrun flagged by the body or by libcurl yields
    // the size message whatever code perform returned.
    if (body.exceeded || result == CURLE_FILESIZE_EXCEEDED)
        throw std::runtime_error(fmt::format("Fichier trop volumineux (plus de {})", utils::sizeText(body.limit)));
    if (result != CURLE_OK)
        throw std::runtime_error(fmt::format("{} ({})", curl_easy_strerror(result),
                                             downloadFailure(handle.get(), result, error.data(), url, proxy, limits)));
    return std::move(body.text);
}

} // namespace transport

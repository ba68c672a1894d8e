#include "tools/doctor/endpoint_probe.h"

#include "core/seams.h"
#include "transport/easy_handle.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace doctor {

namespace {

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

size_t keepHeader(char* data, size_t size, size_t count, void* target)
{
    try {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;
    }
}

double milliseconds(CURL* handle, CURLINFO info)
{
    curl_off_t micros = 0;
    curl_easy_getinfo(handle, info, &micros);
    return static_cast<double>(micros) / 1000.0;
}

// The value of the header line "Name: value" (name compared without case), none when absent.
std::optional<std::string> headerValue(const std::string& headers, std::string_view name)
{
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string::npos)
            end = headers.size();
        std::string_view line(headers.data() + start, end - start);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
                value.remove_suffix(1);
            return std::string(value);
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The subject and expiry of the first certificate the server sent.
void readServerCertificate(CURL* handle, EndpointProbe& probe)
{
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CERTINFO, &info) != CURLE_OK || !info || info->num_of_certs < 1)
        return;
    for (curl_slist* item = info->certinfo[0]; item; item = item->next) {
        const std::string_view entry(item->data);
        if (entry.starts_with("Subject:"))
            probe.serverSubject = std::string(entry.substr(8));
        else if (entry.starts_with("Expire date:"))
            probe.serverExpiry = std::string(entry.substr(12));
    }
}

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
    if (secure && milliseconds(handle, CURLINFO_APPCONNECT_TIME_T) == 0)
        return EndpointProbe::Stage::tls;
    return EndpointProbe::Stage::http;
}

std::string proxyInEffect()
{
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (const auto value = core::environmentVariable(name); value && !value->empty())
            return std::string(name) + "=" + *value;
    return {};
}

} // namespace

EndpointProbe probeEndpoint(const std::string& url, const std::filesystem::path& caFile, ProbeLimits limits)
{
    EndpointProbe probe;
    probe.proxy = proxyInEffect();
    auto easy = transport::EasyHandle::create();
    CURL* handle = easy.get();
    std::string headers;
    std::array<char, CURL_ERROR_SIZE> error{};
    const std::string ca = caFile.string();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error.data());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, keepHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers);

    const CURLcode code = curl_easy_perform(handle);
    probe.localDate = std::chrono::system_clock::to_time_t(core::now());
    probe.resolveMs = milliseconds(handle, CURLINFO_NAMELOOKUP_TIME_T);
    probe.connectMs = milliseconds(handle, CURLINFO_CONNECT_TIME_T);
    probe.tlsMs = milliseconds(handle, CURLINFO_APPCONNECT_TIME_T);
    probe.totalMs = milliseconds(handle, CURLINFO_TOTAL_TIME_T);
    readServerCertificate(handle, probe);
    if (code != CURLE_OK) {
        char* scheme = nullptr;
        curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme);
        const bool secure = scheme && (std::string_view(scheme) == "https" || std::string_view(scheme) == "HTTPS");
        probe.failedAt = failedStage(code, handle, secure);
        probe.error = error[0] ? std::string(error.data()) : std::string(curl_easy_strerror(code));
        return probe;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &probe.status);
    if (const auto date = headerValue(headers, "Date")) {
        const std::time_t parsed = curl_getdate(date->c_str(), nullptr);
        if (parsed != -1)
            probe.serverDate = parsed;
    }
    return probe;
}

} // namespace doctor

#include "transport/http.h"

#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "transport/curl_calls.h"
#include "transport/dump_files.h"
#include "transport/easy_handle.h"
#include "transport/state.h"

#include <stdexcept>

namespace transport {

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    try {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;
    }
}

// A publication server that accepts the connection and then says nothing must not hold the host's start-up
// for ever: the chains are a few kilobytes.
constexpr long kDownloadTimeoutSeconds = 30;

void check(CURLcode code)
{
    if (code != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(code));
}

} // namespace

core::HttpTransport& http()
{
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
    client.perform(request.mutualTls, dumpFolder(), transportState().limits);
    answer.answered = core::now();
    answer.status = client.status();
    answer.headers = client.headerText();
    answer.body = client.answerBody();
    return answer;
}

std::string CurlHttpTransport::download(const std::string& url)
{
    const EasyHandle handle = EasyHandle::create();
    std::string body;
    check(curl().setOption(handle.get(), CURLOPT_WRITEFUNCTION, appendBody));
    check(curl().setOption(handle.get(), CURLOPT_WRITEDATA, &body));
    check(curl().setOption(handle.get(), CURLOPT_URL, url.c_str()));
    check(curl().setOption(handle.get(), CURLOPT_TIMEOUT, kDownloadTimeoutSeconds));
    check(curl().perform(handle.get()));
    return body;
}

} // namespace transport

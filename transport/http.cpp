#include "transport/http.h"

#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "transport/bounded_text.h"
#include "transport/curl_calls.h"
#include "transport/dump_files.h"
#include "transport/easy_handle.h"
#include "transport/state.h"
#include "utils/number.h"

#include <fmt/format.h>

#include <stdexcept>

namespace transport {

namespace {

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
    const EasyHandle handle = EasyHandle::create();
    BoundedText body;
    body.reset(limits.downloadBytes);
    check(curl().setOption(handle.get(), CURLOPT_WRITEFUNCTION, appendBounded));
    check(curl().setOption(handle.get(), CURLOPT_WRITEDATA, &body));
    check(curl().setOption(handle.get(), CURLOPT_URL, url.c_str()));
    check(curl().setOption(handle.get(), CURLOPT_CONNECTTIMEOUT, limits.downloadConnectSeconds));
    check(curl().setOption(handle.get(), CURLOPT_TIMEOUT, limits.downloadSeconds));
    check(curl().setOption(handle.get(), CURLOPT_MAXFILESIZE, static_cast<long>(limits.downloadBytes)));
    const CURLcode result = curl().perform(handle.get());
    if (body.exceeded || result == CURLE_FILESIZE_EXCEEDED)
        throw std::runtime_error(fmt::format("Fichier trop volumineux (plus de {})", utils::sizeText(body.limit)));
    check(result);
    return std::move(body.text);
}

} // namespace transport

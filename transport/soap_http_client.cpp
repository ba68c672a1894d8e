#include "transport/soap_http_client.h"

#include "core/parameters.h"
#include "core/plugin_exception.h"
#include "core/seams.h"
#include "log/logger.h"
#include "transport/body_excerpt.h"
#include "transport/client_certificate.h"
#include "transport/curl_calls.h"
#include "transport/dump_files.h"
#include "transport/https_url.h"
#include "transport/option_chain.h"
#include "transport/received_answer.h"
#include "utils/file.h"
#include "utils/number.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace transport {

namespace {

constexpr std::array<const char*, 2> kSoapHeaders = {"Accept-Encoding: gzip,deflate",
                                                     "Content-Type: application/soap+xml; charset=utf-8"};
constexpr long kDefaultTimeoutSeconds = 10;

std::string_view debugPrefix(curl_infotype kind)
{
    static constexpr std::array<std::string_view, 7> kPrefixes = {
        "(CURL INFO) ",     "(CURL IN HEADER) ",   "(CURL OUT HEADER) ",  "(CURL IN DATA) ",
        "(CURL OUT DATA) ", "(CURL IN SSL DATA) ", "(CURL OUT SSL DATA) "};
    const auto index = static_cast<std::size_t>(kind);
    return index < kPrefixes.size() ? kPrefixes[index] : "(CURL) ";
}

int debug_output_callback(CURL*, curl_infotype kind, char* data, size_t size, void*)
{
    try {
        if (!logger::debugEnabled())
            return 0;
        // The answer's body is logged once, whole or cut, after the transfer ("Retour corps"): here only
        // its size, piece by piece.
        if (kind == CURLINFO_DATA_IN)
            logger::debug("{}{} octets", debugPrefix(kind), size);
        else
            logger::debug("{}{}", debugPrefix(kind), std::string_view(data, size));
    } catch (...) {
        // The trace is not worth failing the transfer for.
    }
    return 0;
}

struct Timeout {
    long seconds;
    const char* expression; // as the log shows it
};

// The "Timeout" parameter, 10 seconds when the host set none; a text without leading digits fails.
Timeout requestTimeout()
{
    const auto text = parameters::findParameter("Timeout");
    if (!text) {
        logger::info("No timeout set");
        return {kDefaultTimeoutSeconds, "10"};
    }
    logger::info("Timeout : {}", *text);
    return {utils::parseInt(*text), "timeout"};
}

// Whatever "Timeout" says, the connection has its own bound and an answer its size; with "Timeout" 0 (no
// limit at all for libcurl) a transfer that stalls ends too. A host that set a time gets all of it.
void applyBounds(OptionChain& options, const Limits& limits, long timeoutSeconds)
{
    const bool unlimited = timeoutSeconds == 0;
    options.number(CURL_OPTION(CURLOPT_CONNECTTIMEOUT), limits.connectSeconds, "limits.connectSeconds")
        .number(CURL_OPTION(CURLOPT_LOW_SPEED_LIMIT), 1, "1")
        .number(CURL_OPTION(CURLOPT_LOW_SPEED_TIME), unlimited ? limits.stallSeconds : 0,
                unlimited ? "limits.stallSeconds" : "0")
        .number(CURL_OPTION(CURLOPT_MAXFILESIZE), static_cast<long>(limits.answerBytes), "limits.answerBytes");
}

// The parameter "URL", else the insurer's endpoint; anything but https is refused before it is used.
std::string endpointUrl()
{
    std::string url = parameters::findParameter("URL").value_or(kDefaultEndpoint);
    if (!isHttpsUrl(url)) {
        logger::error("URL refusée, https seulement : {}", url);
        throw PluginException(notHttpsText(url), -1);
    }
    return url;
}

} // namespace

std::filesystem::path caInfoPath(const std::filesystem::path& caFile)
{
    std::filesystem::path path = caFile;
    return path.replace_extension(".crt");
}

SoapHttpClient::CaFileStamp SoapHttpClient::stampOf(const std::filesystem::path& file)
{
    std::error_code error;
    CaFileStamp stamp;
    stamp.written = std::filesystem::last_write_time(file, error);
    stamp.size = error ? 0 : std::filesystem::file_size(file, error);
    return stamp;
}

void SoapHttpClient::setUp(const CaChainCheck& check, const std::filesystem::path& caFile)
{
    if (handle_ && stampOf(caInfoPath(caFile)) == caStamp_)
        return;
    if (handle_) {
        logger::info("Fichier CA modifié : nouvelle instance curl");
        handle_.reset();
    }
    logger::info("Initialisation instance curl");
    handle_ = EasyHandle::create();
    OptionChain options(handle_->get());
    options.callback(CURL_OPTION(CURLOPT_WRITEFUNCTION), appendBounded, "(void *)&writeStream1")
        .callback(CURL_OPTION(CURLOPT_READFUNCTION), readRequest, "(void *)&readStream1")
        .callback(CURL_OPTION(CURLOPT_DEBUGFUNCTION), debug_output_callback, "(void *)&debug_output_callback")
        .number(CURL_OPTION(CURLOPT_SSL_VERIFYPEER), 1, "1")
        .number(CURL_OPTION(CURLOPT_USE_SSL), CURLUSESSL_ALL, "(long)CURLUSESSL_ALL")
        .number(CURL_OPTION(CURLOPT_SSL_VERIFYHOST), 2, "2")
        .number(CURL_OPTION(CURLOPT_TCP_KEEPALIVE), 1, "1L");
    try {
        if (!check)
            throw std::logic_error("no CA chain check installed");
        check(caFile);
    } catch (...) {
        // A handle without its CA file must not serve: the next request sets one up again.
        handle_.reset();
        throw;
    }
    const std::string caInfo = utils::pathToUtf8(caInfoPath(caFile));
    // The health PKI's chain alone, not the system's folder of CAs as well; without a folder libcurl also
    // keeps the file's certificates from one connection to the next instead of reading them each time.
    options.text(CURL_OPTION(CURLOPT_CAINFO), caInfo.c_str(), "CAInfo.string().c_str()")
        .text(CURL_OPTION(CURLOPT_CAPATH), nullptr, "nullptr");
    caStamp_ = stampOf(caInfoPath(caFile));
    if (!options.ok()) {
        // A handle missing its callbacks or its CA file must not serve: nothing is sent, and the next
        // request sets one up again.
        handle_.reset();
        logger::error("Erreur curl: {}", curl_easy_strerror(options.result()));
        throw PluginException("La reponse du web service est vide", -1);
    }
}

void SoapHttpClient::destroyHandle()
{
    if (!handle_)
        return;
    logger::info("Destruction instance curl");
    handle_.reset();
}

size_t SoapHttpClient::readRequest(char* buffer, size_t size, size_t count, void* client)
{
    std::string& request = static_cast<SoapHttpClient*>(client)->request_;
    const size_t length = std::min(size * count, request.size());
    std::memcpy(buffer, request.data(), length);
    request.erase(0, length);
    return length;
}

void SoapHttpClient::resetAnswer(const Limits& limits)
{
    body_.reset(limits.answerBytes);
    headers_.reset(limits.headerBytes);
}

CURLcode SoapHttpClient::transferWithFallback(const Limits& limits)
{
    CURL* handle = handle_->get();
    CURLcode result = curl().perform(handle);
    if (result == CURLE_SSL_CONNECT_ERROR || result == CURLE_SSL_CIPHER) {
        logger::info("TLS1.3 avec ciphers forcés a échoué, tentative en mode automatique.");
        // The handle keeps these settings for the requests that follow.
        OptionChain(handle)
            .number(CURL_OPTION(CURLOPT_SSLVERSION), CURL_SSLVERSION_MAX_DEFAULT, "CURL_SSLVERSION_MAX_DEFAULT")
            .text(CURL_OPTION(CURLOPT_TLS13_CIPHERS), nullptr, "nullptr")
            .text(CURL_OPTION(CURLOPT_SSL_CIPHER_LIST), nullptr, "nullptr");
        resetAnswer(limits);
        result = curl().perform(handle);
    }
    return result;
}

void SoapHttpClient::perform(const std::optional<core::MutualTls>& mutualTls, const std::filesystem::path& dumpFolder,
                             const Limits& limits)
{
    if (!handle_)
        throw std::logic_error("the SOAP client was not set up");
    resetAnswer(limits);
    status_ = 0;
    const std::string url = endpointUrl();
    const DumpFiles dumps(dumpFolder, dumpStamp(core::now()));
    dumps.request(request_);

    CURL* handle = handle_->get();
    OptionChain options(handle);
    options.text(CURL_OPTION(CURLOPT_URL), url.c_str(), "url.data()")
        .number(CURL_OPTION(CURLOPT_VERBOSE), 1, "1L")
        .number(CURL_OPTION(CURLOPT_POST), 1, "1L");
    applyClientCertificate(options, mutualTls);
    options.pointer(CURL_OPTION(CURLOPT_WRITEDATA), &body_, "&body")
        .pointer(CURL_OPTION(CURLOPT_READDATA), this, "this")
        .pointer(CURL_OPTION(CURLOPT_HEADERDATA), &headers_, "&header");
    const Timeout timeout = requestTimeout();
    options.number(CURL_OPTION(CURLOPT_TIMEOUT), timeout.seconds, timeout.expression);
    applyBounds(options, limits, timeout.seconds);

    HeaderList headerList;
    logger::info("Headers:");
    for (const char* header : kSoapHeaders) {
        logger::info("    {}", header);
        headerList.append(header);
    }
    options.pointer(CURL_OPTION(CURLOPT_HTTPHEADER), headerList.get(), "headers");
    // The version alone: curl_version()'s long text would have the LDAP library start up for it. libcurl
    // works its answer out again at each call: it is asked once.
    static const std::string curlVersion = curl_version_info(CURLVERSION_NOW)->version;
    logger::info("libcurl version: {}", curlVersion);
    logger::info("Connexion à {}...", url);

    // Without all its options the transfer would hand the callbacks libcurl's default data (the standard
    // streams) in place of the client's texts: it is not run, as a transfer that failed.
    const bool transferred = options.ok();
    const CURLcode result = transferred ? transferWithFallback(limits) : options.result();
    // The handle keeps the status of its last transfer: one that did not run has none.
    if (transferred)
        curl().longInfo(handle, CURLINFO_RESPONSE_CODE, &status_);
    // The list is freed below: the handle must not keep pointing at it, nor serve again if it does.
    if (curl().setOption(handle, CURLOPT_HTTPHEADER, static_cast<void*>(nullptr)) != CURLE_OK)
        handle_.reset();
    logger::info("Terminé. HTTP statut: {}", status_);
    if (result != CURLE_OK)
        logger::error("Erreur curl: {}", curl_easy_strerror(result));
    else
        logger::info("Retour entête:\n{}", headers_.text);
    // One copy of the answer in the dump and one in the log, each cut past its size.
    dumps.answer(bodyExcerpt(headers_.text, limits.loggedBytes), bodyExcerpt(body_.text, limits.loggedBytes));
    if (const auto warning = finishAnswer(result, headers_, body_, limits.inflatedBytes))
        dumps.warning(*warning);
    logger::info("Retour corps:\n{}", bodyExcerpt(body_.text, limits.loggedBytes));
}

} // namespace transport

#include "transport/soap_http_client.h"

#include "core/plugin_exception.h"
#include "core/seams.h"
#include "log/logger.h"
#include "transport/body_excerpt.h"
#include "transport/client_certificate.h"
#include "transport/curl_calls.h"
#include "transport/dump_files.h"
#include "transport/option_chain.h"
#include "transport/proxy.h"
#include "transport/received_answer.h"
#include "transport/request_parameters.h"
#include "transport/tls_floor.h"
#include "utils/file.h"
#include "utils/secret.h"

#include <fmt/format.h>

#include <climits>
#include <stdexcept>

namespace transport {

namespace {

// "Expect:" empty keeps libcurl from asking for "100 Continue" and waiting for it: a server or proxy that
// never sends one would cost a second per request, and a strict HTTP/1.0 server does not know it.
constexpr std::array<const char*, 3> kSoapHeaders = {"Accept-Encoding: gzip,deflate",
                                                     "Content-Type: application/soap+xml; charset=utf-8", "Expect:"};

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

// The failure of an option, as the cause of a client that could not be set up.
std::string optionFailure(const OptionChain& options)
{
    TransferOutcome outcome;
    outcome.result = options.result();
    outcome.failedOption = options.failedOption();
    return failureCause(outcome);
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
        .callback(CURL_OPTION(CURLOPT_READFUNCTION), RequestBody::read, "(void *)&readStream1")
        .callback(CURL_OPTION(CURLOPT_DEBUGFUNCTION), traceExchange, "(void *)&debug_output_callback")
        .pointer(CURL_OPTION(CURLOPT_ERRORBUFFER), errorBuffer_.data(), "errorBuffer")
        .number(CURL_OPTION(CURLOPT_SSL_VERIFYPEER), 1, "1")
        .number(CURL_OPTION(CURLOPT_USE_SSL), CURLUSESSL_ALL, "(long)CURLUSESSL_ALL")
        .number(CURL_OPTION(CURLOPT_SSL_VERIFYHOST), 2, "2")
        .number(CURL_OPTION(CURLOPT_TCP_KEEPALIVE), 1, "1L")
        .callback(CURL_OPTION(CURLOPT_SSL_CTX_FUNCTION), applyTlsFloor, "(void *)&applyTlsFloor")
        .pointer(CURL_OPTION(CURLOPT_SSL_CTX_DATA), &tls_, "&tls");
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
        throw PluginException(emptyAnswerText("le client HTTPS n'a pas pu être préparé : " + optionFailure(options)),
                              -1);
    }
}

void SoapHttpClient::destroyHandle()
{
    if (!handle_)
        return;
    logger::info("Destruction instance curl");
    handle_.reset();
}

void SoapHttpClient::resetAnswer(const Limits& limits)
{
    body_.reset(limits.answerBytes);
    headers_.reset(limits.headerBytes);
    errorBuffer_[0] = '\0';
    tls_ = TlsObservation();
}

CURLcode SoapHttpClient::transferWithFallback(const Limits& limits)
{
    CURL* handle = handle_->get();
    request_.rewind();
    CURLcode result = curl().perform(handle);
    if (result == CURLE_SSL_CONNECT_ERROR || result == CURLE_SSL_CIPHER) {
        logger::info("TLS1.3 avec ciphers forcés a échoué, tentative en mode automatique.");
        // The handle keeps these settings for the requests that follow; the TLS floor holds under them.
        OptionChain(handle)
            .number(CURL_OPTION(CURLOPT_SSLVERSION), CURL_SSLVERSION_MAX_DEFAULT, "CURL_SSLVERSION_MAX_DEFAULT")
            .text(CURL_OPTION(CURLOPT_TLS13_CIPHERS), nullptr, "nullptr")
            .text(CURL_OPTION(CURLOPT_SSL_CIPHER_LIST), nullptr, "nullptr");
        resetAnswer(limits);
        request_.rewind();
        result = curl().perform(handle);
    }
    return result;
}

void SoapHttpClient::exchange(const std::string& url, const std::optional<core::MutualTls>& mutualTls,
                              const ProxySetting& proxy, const Limits& limits, TransferOutcome& outcome)
{
    OptionChain options(handle_->get());
    const auto length = static_cast<long>(request_.text().size());
    options.url(CURL_OPTION(CURLOPT_URL), url.c_str(), "url.data()")
        .number(CURL_OPTION(CURLOPT_VERBOSE), 1, "1L")
        .number(CURL_OPTION(CURLOPT_POST), 1, "1L")
        .number(CURL_OPTION(CURLOPT_POSTFIELDSIZE), length, "request.size()")
        .pointer(CURL_OPTION(CURLOPT_POSTFIELDS), const_cast<char*>(request_.text().data()), "request.data()");
    applyClientCertificate(options, mutualTls);
    options.pointer(CURL_OPTION(CURLOPT_WRITEDATA), &body_, "&body")
        .pointer(CURL_OPTION(CURLOPT_READDATA), &request_, "&request")
        .pointer(CURL_OPTION(CURLOPT_HEADERDATA), &headers_, "&header")
        .pointer(CURL_OPTION(CURLOPT_DEBUGDATA), &traceMask_, "&traceMask");
    // Read here, in the order of the log; a value refused ends the request before anything is sent.
    const RequestTimeout timeout = requestTimeout();
    outcome.timeoutSeconds = timeout.seconds;
    outcome.stallSeconds = timeout.seconds == 0 ? limits.stallSeconds : 0;
    options.number(CURL_OPTION(CURLOPT_TIMEOUT), timeout.seconds, timeout.expression);
    applyBounds(options, limits, timeout.seconds);
    applyProxy(options, proxy);
    logger::info("Proxy : {}", describeProxy(proxy));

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
    logger::info("Connexion à {}...", utils::maskedUrlCredentials(url));

    // Without all its options the transfer would hand the callbacks libcurl's default data (the standard
    // streams) in place of the client's texts: it is not run, as a transfer that failed.
    if (options.ok()) {
        outcome.result = transferWithFallback(limits);
        readOutcome(outcome);
    } else {
        outcome.result = options.result();
        outcome.failedOption = options.failedOption();
    }
    // The list is freed on return: the handle must not keep pointing at it, nor serve again if it does.
    if (curl().setOption(handle_->get(), CURLOPT_HTTPHEADER, static_cast<void*>(nullptr)) != CURLE_OK)
        handle_.reset();
}

void SoapHttpClient::readOutcome(TransferOutcome& outcome)
{
    CURL* handle = handle_->get();
    // The handle keeps the status of its last transfer: one that did not run has none.
    curl().longInfo(handle, CURLINFO_RESPONSE_CODE, &status_);
    outcome.detail = errorBuffer_.data();
    outcome.certificateRequested = tls_.certificateRequested;
    if (outcome.result == CURLE_OK)
        return;
    curl().longInfo(handle, CURLINFO_SSL_VERIFYRESULT, &outcome.verifyResult);
    curl().longInfo(handle, CURLINFO_HTTP_CONNECTCODE, &outcome.proxyStatus);
    curl().longInfo(handle, CURLINFO_OS_ERRNO, &outcome.osError);
}

void SoapHttpClient::perform(const std::optional<core::MutualTls>& mutualTls, const std::filesystem::path& dumpFolder,
                             const Limits& limits)
{
    if (!handle_)
        throw std::logic_error("the SOAP client was not set up");
    resetAnswer(limits);
    status_ = 0;
    const std::string url = endpointUrl();
    const ProxySetting proxy = chooseProxy(url, processProxySources());
    traceMask_.clear();
    maskProxyCredentials(traceMask_, proxy);
    // The length option is a long: 2 GiB on Windows, far beyond any request.
    if (request_.text().size() > static_cast<std::size_t>(LONG_MAX))
        throw PluginException("La demande SOAP dépasse 2 Gio : elle est refusée.", -1);
    const DumpFiles dumps(dumpFolder, dumpStamp(core::now()));
    dumps.request(request_.text());

    TransferOutcome outcome;
    outcome.server = urlHost(url);
    outcome.proxy = proxy.url;
    outcome.proxyCredentials = proxy.credentials || proxy.logonCredentials;
    outcome.clientCertificate = mutualTls.has_value();
    outcome.connectSeconds = limits.connectSeconds;
    exchange(url, mutualTls, proxy, limits, outcome);
    outcome.status = status_;
    logger::info("Terminé. HTTP statut: {}", status_);
    if (outcome.result != CURLE_OK)
        logger::error("Erreur curl: {} : {}", curl_easy_strerror(outcome.result), failureCause(outcome));
    else
        logger::info("Retour entête:\n{}", headers_.text);
    // One copy of the answer in the dump and one in the log, each cut past its size.
    dumps.answer(bodyExcerpt(headers_.text, limits.loggedBytes), bodyExcerpt(body_.text, limits.loggedBytes));
    std::optional<std::string> warning;
    try {
        warning = finishAnswer(outcome, headers_, body_, limits.inflatedBytes);
    } catch (const PluginException&) {
        // A page in place of the insurer's answer (a proxy's, a server's error) tells why: the log keeps it.
        if (outcome.status >= 300 && !body_.exceeded)
            logger::info("Retour corps:\n{}", bodyExcerpt(body_.text, limits.loggedBytes));
        throw;
    }
    if (warning)
        dumps.warning(*warning);
    logger::info("Retour corps:\n{}", bodyExcerpt(body_.text, limits.loggedBytes));
}

} // namespace transport

/*
 * Reads and checks the host's "URL" and "Timeout" parameters before a request goes out, and reads
 * a URL's host. Each refusal throws PluginException with code -1 naming the parameter. URLs are
 * parsed with the flags libcurl applies to CURLOPT_URL, and are logged only with their credentials
 * masked.
 */
#include "transport/request_parameters.h"

#include "core/parameters.h"
#include "core/plugin_exception.h"
#include "log/logger.h"
#include "transport/https_url.h"
#include "utils/number.h"
#include "utils/secret.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

namespace transport {

namespace {

constexpr long kDefaultTimeoutSeconds = 10;
// How libcurl itself reads a URL it is given (CURLOPT_URL).
constexpr unsigned int kUrlFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

// Frees the parsed URL when its owning pointer goes away, on every return or throw.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

} // namespace

void refuseNul(std::string_view what, std::string_view value)
{
    if (value.find('\0') != std::string_view::npos)
        throw PluginException(fmt::format("La valeur de \"{}\" contient un caractère nul : elle est refusée.", what),
                              -1);
}

std::string endpointUrl()
{
    std::string url = parameters::findParameter("URL").value_or(kDefaultEndpoint);
    refuseNul("URL", url);
    if (!isHttpsUrl(url)) {
        logger::error("URL refusée, https seulement : {}", utils::maskedUrlCredentials(url));
        throw PluginException(notHttpsText(utils::maskedUrlCredentials(url)), -1);
    }
    const Url parsed(curl_url());
    if (!parsed)
        throw std::bad_alloc();
    // Parsed only as a check, with libcurl's error text saying why it fails; the text returned is
    // the parameter as given.
    if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), kUrlFlags); code != CURLUE_OK) {
        logger::error("URL refusée par libcurl : {} ({})", utils::maskedUrlCredentials(url), curl_url_strerror(code));
        throw PluginException(fmt::format("Le paramètre \"URL\" n'est pas une adresse valide ({}) : il est refusé.",
                                          curl_url_strerror(code)),
                              -1);
    }
    return url;
}

RequestTimeout requestTimeout()
{
    const auto text = parameters::findParameter("Timeout");
    if (!text) {
        logger::info("No timeout set");
        // Default of 10 seconds, shown in the log as the literal "10".
        return {kDefaultTimeoutSeconds, "10"};
    }
    logger::info("Timeout : {}", *text);
    refuseNul("Timeout", *text);
    const long seconds = utils::parseInt(*text);
    // 0 passes, since libcurl reads it as no time limit; "-5" is refused here and "0" is kept.
    if (seconds < 0)
        throw PluginException(fmt::format("Le paramètre \"Timeout\" doit être un nombre de secondes positif ou nul (0 "
                                          "pour aucune limite) : {} est refusé.",
                                          seconds),
                              -1);
    return {seconds, "timeout"};
}

std::string urlHost(const std::string& url)
{
    const Url parsed(curl_url());
    char* host = nullptr;
    // Any failure (no memory, an unreadable URL, no host) gives an empty text rather than an
    // exception.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), kUrlFlags) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return {};
    std::string text(host);
    // curl_url_get allocated the host; it is copied first, then released with curl_free.
    curl_free(host);
    return text;
}

} // namespace transport

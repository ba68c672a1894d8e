/*
 * Picks the proxy that a request to a URL takes and applies it to a handle. The order is fixed:
 * the Proxy parameter (an address, or DIRECT for none), then libcurl's environment variables for
 * the target's scheme, then the system proxy with its bypass list, and otherwise none. The
 * ProxyUser and ProxyPassword parameters then override credentials taken from the address. The
 * sources arrive as functions in ProxySources, which processProxySources fills from the process.
 */
#include "transport/proxy.h"

#include "core/parameters.h"
#include "core/plugin_exception.h"
#include "core/seams.h"
#include "transport/request_parameters.h"
#include "transport/response_headers.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <memory>
#include <vector>

namespace transport {

namespace {

// CURLU_GUESS_SCHEME lets an address without a scheme parse, and CURLU_NON_SUPPORT_SCHEME accepts
// schemes this libcurl does not support.
constexpr unsigned int kUrlFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part of a parsed URL, decoded; empty when it has none.
std::string urlPart(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string value(text);
    curl_free(text);
    return value;
}

// The proxy of an address: "scheme://host:port", its credentials apart.
ProxySetting fromAddress(const std::string& address, const std::string& origin)
{
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        throw std::bad_alloc();
    if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), kUrlFlags); code != CURLUE_OK)
        throw PluginException(fmt::format("Le proxy ({}) n'est pas une adresse valide ({}) : il est refusé.", origin,
                                          curl_url_strerror(code)),
                              -1);
    ProxySetting proxy;
    proxy.origin = origin;
    proxy.url = urlPart(url.get(), CURLUPART_SCHEME) + "://" + urlPart(url.get(), CURLUPART_HOST);
    if (const std::string port = urlPart(url.get(), CURLUPART_PORT); !port.empty())
        proxy.url += ":" + port;
    proxy.user = urlPart(url.get(), CURLUPART_USER, CURLU_URLDECODE);
    proxy.password = urlPart(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    proxy.credentials = !proxy.user.empty() || !proxy.password.empty();
    return proxy;
}

std::string schemeOf(const std::string& target)
{
    const auto colon = target.find("://");
    std::string scheme = colon == std::string::npos ? std::string("http") : target.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// libcurl's variables: "http_proxy" in lower case only (a web server sets HTTP_PROXY from a request's
// "Proxy" header), the others in either case.
std::optional<ProxySetting> fromEnvironment(const std::string& scheme, const ProxySources& sources)
{
    // Names are tried in order and the first non-empty one wins, so for https, https_proxy beats
    // ALL_PROXY. no_proxy is read only when one of them names a proxy.
    const std::vector<const char*> names = scheme == "https"
                                               ? std::vector<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy",
                                                                          "ALL_PROXY"}
                                               : std::vector<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"};
    for (const char* name : names) {
        const auto value = sources.environment(name);
        if (!value || value->empty())
            continue;
        ProxySetting proxy = fromAddress(*value, std::string("variable ") + name);
        for (const char* list : {"no_proxy", "NO_PROXY"})
            if (const auto hosts = sources.environment(list); hosts && !hosts->empty()) {
                proxy.noProxy = *hosts;
                break;
            }
        return proxy;
    }
    return std::nullopt;
}

std::optional<ProxySetting> fromSystem(const std::string& target, const std::string& scheme,
                                       const ProxySources& sources)
{
    const auto system = sources.system ? sources.system(target) : std::nullopt;
    if (!system)
        return std::nullopt;
    ProxySetting direct;
    direct.origin = system->origin;
    // A bypassed host, or a list with neither a matching entry nor a general entry, gives a direct
    // setting that still carries the system's origin for the log.
    if (bypassedBySystem(urlHost(target), system->bypass))
        return direct;
    const std::string entry = systemProxyFor(system->proxy, scheme);
    return entry.empty() ? direct : fromAddress(entry, system->origin);
}

ProxySetting fromSettings(const std::string& target, const ProxySources& sources)
{
    const std::string scheme = schemeOf(target);
    const auto named = sources.parameter(parameters::kProxy);
    if (named)
        refuseNul(parameters::kProxy, *named);
    if (named && !trimmed(*named).empty()) {
        // DIRECT, in any case and with spaces around it, turns the proxy off even if the
        // environment or system names one. A blank parameter falls through to them instead.
        if (equalsIgnoringCase(trimmed(*named), "DIRECT")) {
            ProxySetting none;
            none.origin = "paramètre \"Proxy\" : DIRECT";
            return none;
        }
        return fromAddress(std::string(trimmed(*named)), "paramètre \"Proxy\"");
    }
    if (auto environment = fromEnvironment(scheme, sources))
        return *environment;
    if (auto system = fromSystem(target, scheme, sources))
        return *system;
    ProxySetting none;
    none.origin = "aucun réglage";
    return none;
}

// A glob where "*" matches any run of characters, including none, and every other character
// matches itself without regard to case. "*.local" matches "pc.local" but not "local". Each "*"
// tries every split point.
bool matchesPattern(std::string_view host, std::string_view pattern)
{
    if (pattern.empty())
        return host.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= host.size(); ++skip)
            if (matchesPattern(host.substr(skip), pattern.substr(1)))
                return true;
        return false;
    }
    return !host.empty() &&
           std::tolower(static_cast<unsigned char>(host.front())) ==
               std::tolower(static_cast<unsigned char>(pattern.front())) &&
           matchesPattern(host.substr(1), pattern.substr(1));
}

} // namespace

ProxySources processProxySources()
{
    ProxySources sources;
    sources.parameter = parameters::findParameter;
    sources.environment = core::environmentVariable;
    sources.system = platform::systemProxy;
    // Logon credentials are possible only when libcurl was built with SSPI.
    sources.logonCredentials = (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSPI) != 0;
    return sources;
}

ProxySetting chooseProxy(const std::string& target, const ProxySources& sources)
{
    ProxySetting proxy = fromSettings(target, sources);
    const auto user = sources.parameter(parameters::kProxyUser);
    const auto password = sources.parameter(parameters::kProxyPassword);
    // If either parameter is present, even empty, both parts from the address are replaced.
    // ProxyUser alone gives that user with an empty password.
    if (user || password) {
        proxy.user = user.value_or("");
        proxy.password = password.value_or("");
        refuseNul(parameters::kProxyUser, proxy.user);
        refuseNul(parameters::kProxyPassword, proxy.password);
        proxy.credentials = !proxy.user.empty() || !proxy.password.empty();
    }
    proxy.logonCredentials = !proxy.url.empty() && !proxy.credentials && sources.logonCredentials;
    return proxy;
}

void applyProxy(OptionChain& options, const ProxySetting& proxy)
{
    // CURLAUTH_ANY lets libcurl pick any method the proxy offers. Without given credentials, user
    // and password are set empty when logon credentials apply, and null (libcurl's default)
    // otherwise.
    const bool given = proxy.credentials;
    // An empty proxy keeps libcurl from reading the environment itself: the choice above is the only one.
    options.text(CURL_OPTION(CURLOPT_PROXY), proxy.url.c_str(), "proxy.url")
        .text(CURL_OPTION(CURLOPT_NOPROXY), proxy.noProxy.c_str(), "proxy.noProxy")
        .number(CURL_OPTION(CURLOPT_PROXYAUTH), static_cast<long>(CURLAUTH_ANY), "CURLAUTH_ANY")
        .secret(CURL_OPTION(CURLOPT_PROXYUSERNAME),
                given ? proxy.user.c_str() : (proxy.logonCredentials ? "" : nullptr), "proxy.user")
        .secret(CURL_OPTION(CURLOPT_PROXYPASSWORD),
                given ? proxy.password.c_str() : (proxy.logonCredentials ? "" : nullptr), "proxy.password");
}

void maskProxyCredentials(TraceMask& mask, const ProxySetting& proxy)
{
    mask.add(proxy.user);
    mask.add(proxy.password);
}

std::string describeProxy(const ProxySetting& proxy)
{
    const char* credentials = proxy.credentials         ? ", identifiant fourni"
                              : proxy.logonCredentials ? ", identifiant de la session Windows"
                                                       : "";
    return fmt::format("{} ({}{})", proxy.url.empty() ? "aucun" : proxy.url, proxy.origin, credentials);
}

// Entries are split on ";" and space. The first "scheme=address" entry whose scheme matches,
// without regard to case, wins at once. Otherwise the first entry without "=" serves every scheme,
// and with neither the result is empty. For https, "p:8080;https=q:443" gives "q:443".
std::string systemProxyFor(std::string_view list, std::string_view scheme)
{
    std::string_view general;
    while (!list.empty()) {
        const auto end = list.find_first_of("; ");
        const std::string_view entry = trimmed(list.substr(0, end));
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (general.empty())
                general = entry;
        } else if (equalsIgnoringCase(entry.substr(0, equals), scheme)) {
            return std::string(trimmed(entry.substr(equals + 1)));
        }
    }
    return std::string(general);
}

bool bypassedBySystem(std::string_view host, std::string_view bypassList)
{
    while (!bypassList.empty()) {
        const auto end = bypassList.find_first_of("; ,\t");
        const std::string_view entry = trimmed(bypassList.substr(0, end));
        bypassList = end == std::string_view::npos ? std::string_view() : bypassList.substr(end + 1);
        // "<local>" matches any non-empty host without a dot. Other entries are case-blind "*"
        // patterns, so "intranet;*.corp" bypasses "a.corp".
        if (entry == "<local>" ? host.find('.') == std::string_view::npos && !host.empty()
                               : !entry.empty() && matchesPattern(host, entry))
            return true;
    }
    return false;
}

} // namespace transport

/*
 * Finds the proxy for a URL from the current user's Internet settings through WinHTTP. When
 * auto-detection is on or a configuration script is set, a short-lived WinHTTP session asks for
 * the URL's proxy. If that fails, the manually set proxy is used. The result also carries the
 * bypass list and a text telling where the answer came from. No result means the settings could
 * not be read or nothing was found.
 */
#include "platform/system_proxy.h"

#include "platform/windows/text.h"

#include <windows.h>
#include <winhttp.h>

namespace platform {

namespace {

// WinHTTP hands its texts over in memory the caller frees with GlobalFree.
std::string taken(LPWSTR text)
{
    // A null field means the setting is absent; it becomes an empty string and nothing is freed.
    if (!text)
        return {};
    std::string narrowed = windows::narrow(text);
    GlobalFree(text);
    return narrowed;
}

struct UserSettings {
    bool autoDetect = false;
    std::string configUrl;
    std::string proxy;
    std::string bypass;
};

std::optional<UserSettings> userSettings()
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return std::nullopt;
    UserSettings settings;
    settings.autoDetect = config.fAutoDetect != FALSE;
    settings.configUrl = taken(config.lpszAutoConfigUrl);
    settings.proxy = taken(config.lpszProxy);
    settings.bypass = taken(config.lpszProxyBypass);
    return settings;
}

class Session {
public:
    // The session itself goes direct: it exists only to run WinHttpGetProxyForUrl. Its resolve,
    // connect, send and receive waits are each 5000 ms.
    Session() : handle_(WinHttpOpen(L"Kavo", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0))
    {
        // A configuration script is fetched from a server: its wait is bounded like any other.
        if (handle_)
            WinHttpSetTimeouts(handle_, 5000, 5000, 5000, 5000);
    }
    ~Session()
    {
        if (handle_)
            WinHttpCloseHandle(handle_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    HINTERNET get() const { return handle_; }

private:
    HINTERNET handle_;
};

// What detection or the configuration script says for the URL; none when WinHTTP finds no answer.
std::optional<SystemProxy> automaticProxy(const std::string& url, const UserSettings& settings)
{
    const Session session;
    if (!session.get())
        return std::nullopt;
    WINHTTP_AUTOPROXY_OPTIONS options{};
    const std::wstring configUrl = windows::widen(settings.configUrl);
    // A configuration script URL takes precedence over auto-detection when both are set.
    if (!settings.configUrl.empty()) {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = configUrl.c_str();
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        // Auto-detection looks for the script through both DHCP and DNS.
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session.get(), windows::widen(url).c_str(), &options, &info))
        return std::nullopt;
    SystemProxy found;
    found.proxy = taken(info.lpszProxy);
    found.bypass = taken(info.lpszProxyBypass);
    // A direct-access answer keeps the bypass list but reports no proxy.
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY)
        found.proxy.clear();
    found.origin = settings.configUrl.empty() ? "WinHTTP, détection automatique"
                                              : "WinHTTP, script de configuration " + settings.configUrl;
    return found;
}

} // namespace

std::optional<SystemProxy> systemProxy(const std::string& url)
{
    const auto settings = userSettings();
    if (!settings)
        return std::nullopt;
    // A successful automatic lookup is returned even when it names no proxy. Only a failed lookup
    // falls through to the manual proxy.
    if (settings->autoDetect || !settings->configUrl.empty())
        if (auto automatic = automaticProxy(url, *settings))
            return automatic;
    if (settings->proxy.empty())
        return std::nullopt;
    return SystemProxy{settings->proxy, settings->bypass, "WinHTTP, paramètres du proxy de l'utilisateur"};
}

} // namespace platform

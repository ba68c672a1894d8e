/*
 * Writes the configuration of squid or tinyproxy for a ServerProcess and owns one proxy of each
 * kind per test process. configuration() picks the callback for a Kind. The callback receives the
 * port named "proxy" and the run's folder, writes a config file there (for squid also a password
 * file) and answers the command line that runs the proxy in the foreground.
 */
#include "tests/support/forward_proxy.h"

#include "tests/support/process.h"

#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// squid's password file for Basic: the password hashed (apr1), as htpasswd writes it.
void writePasswords(const std::filesystem::path& file)
{
    // openssl's output is written as it comes; a non-zero exit aborts the start with openssl's
    // error text.
    const ProcessResult hashed = runProcess({"openssl", "passwd", "-apr1", kProxyPassword});
    if (hashed.exitCode != 0)
        throw std::runtime_error("openssl passwd: " + hashed.err);
    writeFile(file, std::string(kProxyUser) + ":" + hashed.out);
}

std::vector<std::string> squid(const ServerProcess::Ports& ports, const std::filesystem::path& folder)
{
    writePasswords(folder / "passwords");
    const std::string logs = (folder / "logs").string();
    std::ostringstream config;
    // Any user the NTLM or Basic helper accepts matches the proxy_auth REQUIRED list and is
    // allowed, and every other request is denied. Caching is off, so each request reaches its
    // destination.
    config << "http_port 127.0.0.1:" << ports.at("proxy") << "\n"
           << "pid_filename " << (folder / "squid.pid").string() << "\n"
           << "cache_log " << logs << "/cache.log\naccess_log " << logs << "/access.log\n"
           << "cache_store_log none\ncache deny all\ncache_mem 8 MB\ncoredump_dir " << folder.string() << "\n"
           << "pinger_enable off\nshutdown_lifetime 1 seconds\n"
           << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 2\n"
           << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << (folder / "passwords").string() << "\n"
           << "auth_param basic children 2\nauth_param basic realm kavo\n"
           << "acl authenticated proxy_auth REQUIRED\nhttp_access allow authenticated\nhttp_access deny all\n";
    writeFile(folder / "squid.conf", config.str());
    // -N keeps squid from becoming a daemon, so it stays the started process.
    return {"/usr/sbin/squid", "-N", "-f", (folder / "squid.conf").string()};
}

std::vector<std::string> tinyproxy(const ServerProcess::Ports& ports, const std::filesystem::path& folder,
                                   bool basic)
{
    std::ostringstream config;
    config << "Port " << ports.at("proxy") << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nLogLevel Info\n"
           << "LogFile \"" << (folder / "logs" / "access.log").string() << "\"\n"
           << "PidFile \"" << (folder / "tinyproxy.pid").string() << "\"\n";
    if (basic)
        config << "BasicAuth " << kProxyUser << " " << kProxyPassword << "\n";
    writeFile(folder / "tinyproxy.conf", config.str());
    return {"/usr/bin/tinyproxy", "-d", "-c", (folder / "tinyproxy.conf").string()};
}

ServerProcess::Configure configuration(ForwardProxy::Kind kind)
{
    switch (kind) {
    case ForwardProxy::Kind::squidNtlmAndBasic:
        return squid;
    case ForwardProxy::Kind::tinyproxy:
        return [](const auto& ports, const auto& folder) { return tinyproxy(ports, folder, false); };
    case ForwardProxy::Kind::tinyproxyBasic:
        // tinyproxyBasic falls through to the return after the switch, which also answers any
        // value outside the enum.
        break;
    }
    return [](const auto& ports, const auto& folder) { return tinyproxy(ports, folder, true); };
}

} // namespace

ForwardProxy::ForwardProxy(Kind kind)
    : server_(kind == Kind::squidNtlmAndBasic ? "squid" : "tinyproxy", {"proxy"}, configuration(kind))
{
}

std::string ForwardProxy::url() const { return "http://127.0.0.1:" + std::to_string(server_.port("proxy")); }

std::vector<std::string> ForwardProxy::logLines(const std::string& text) const
{
    return server_.linesWith("logs/access.log", text);
}

ForwardProxy& squidProxy()
{
    // Each kind is a function-local static: started on its first call and kept for the rest of the
    // process.
    static ForwardProxy proxy(ForwardProxy::Kind::squidNtlmAndBasic);
    return proxy;
}

ForwardProxy& openTinyproxy()
{
    static ForwardProxy proxy(ForwardProxy::Kind::tinyproxy);
    return proxy;
}

ForwardProxy& basicTinyproxy()
{
    static ForwardProxy proxy(ForwardProxy::Kind::tinyproxyBasic);
    return proxy;
}

} // namespace testing_support

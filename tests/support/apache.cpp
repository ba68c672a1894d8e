/*
 * Generates the Apache configuration for the test servers in front of the insurer and owns the one
 * Apache of the test process. configure() is the callback handed to ServerProcess: given the port
 * of each named server and the run's folder, it writes an empty users file and httpd.conf, with
 * modules() and one virtualHost() per server, and answers the command line that starts Apache on
 * it. Apache maps a server name to its origin, and insurerBehindApache() creates it on first call.
 */
#include "tests/support/apache.h"

#include "tests/support/insurer.h"

#include <sstream>

namespace testing_support {

namespace {

constexpr const char* kModules = "/usr/lib/apache2/modules";

// One LoadModule line per module, e.g. "ssl" gives "LoadModule ssl_module
// /usr/lib/apache2/modules/mod_ssl.so".
std::string modules()
{
    std::string lines;
    for (const char* module : {"mpm_event", "authz_core", "authz_user", "authn_core", "authn_file", "auth_basic",
                               "alias", "ssl", "http2", "proxy", "proxy_http", "socache_shmcb"})
        lines += std::string("LoadModule ") + module + "_module " + kModules + "/mod_" + module + ".so\n";
    return lines;
}

// Both proxy routes forward to the insurer with the peer checks off, and retry=0 keeps Apache from
// holding a failed backend out of use for a retry period; every redirect points back at this same
// port.
std::string virtualHost(int port, const std::string& protocol, const std::string& http,
                        const std::filesystem::path& folder)
{
    const auto pki = insurerPki();
    const std::string insurer = "https://" + cardInsurer().address() + "/lps";
    std::ostringstream host;
    host << "Listen 127.0.0.1:" << port << "\n"
         << "<VirtualHost 127.0.0.1:" << port << ">\n"
         << "  SSLEngine on\n"
         << "  SSLProtocol -all +" << protocol << "\n"
         << "  SSLCertificateFile " << (pki / "server-chain.pem").string() << "\n"
         << "  SSLCertificateKeyFile " << (pki / "server.key").string() << "\n"
         << "  SSLCACertificateFile " << (pki / "client-ca.pem").string() << "\n"
         << "  Protocols " << http << "\n"
         << "  SSLProxyEngine on\n  SSLProxyVerify none\n  SSLProxyCheckPeerName off\n  SSLProxyCheckPeerCN off\n"
         << "  <Location /mutual>\n    SSLVerifyClient require\n    SSLVerifyDepth 2\n  </Location>\n"
         << "  ProxyPass /mutual/lps " << insurer << " retry=0\n"
         << "  ProxyPass /lps " << insurer << " retry=0\n"
         << "  Redirect 301 /moved https://127.0.0.1:" << port << "/ailleurs\n"
         << "  Redirect 302 /elsewhere https://127.0.0.1:" << port << "/ailleurs\n"
         << "  Redirect 307 /again https://127.0.0.1:" << port << "/lps\n"
         << "  <Location /private>\n    AuthType Basic\n    AuthName kavo\n"
         << "    AuthUserFile " << (folder / "users").string() << "\n    Require valid-user\n  </Location>\n"
         << "</VirtualHost>\n";
    return host.str();
}

// The users file is written empty, so no login passes /private and it answers 401 each time. The
// LogFormat gives the access log lines that requests() filters. ports.at throws for a name other
// than the three the constructor declares.
std::vector<std::string> configure(const ServerProcess::Ports& ports, const std::filesystem::path& folder)
{
    writeFile(folder / "users", "");
    std::ostringstream config;
    config << "ServerRoot " << folder.string() << "\n"
           << "DefaultRuntimeDir " << folder.string() << "\n"
           << "PidFile " << (folder / "httpd.pid").string() << "\n"
           << "ErrorLog " << (folder / "logs" / "error.log").string() << "\n"
           << "LogLevel warn\n"
           << modules() << "User www-data\nGroup www-data\nServerName 127.0.0.1\n"
           << "LogFormat \"%H %{SSL_PROTOCOL}x %m %U%q %>s\" kavo\n"
           << "CustomLog " << (folder / "logs" / "access.log").string() << " kavo\n"
           << "SSLSessionCache none\n"
           << virtualHost(ports.at("tls12"), "TLSv1.2", "h2 http/1.1", folder)
           << virtualHost(ports.at("tls13"), "TLSv1.3", "h2 http/1.1", folder)
           << virtualHost(ports.at("http11"), "TLSv1.3", "http/1.1", folder);
    writeFile(folder / "httpd.conf", config.str());
    // -DFOREGROUND keeps Apache in the started process instead of detaching from it.
    return {"/usr/sbin/apache2", "-f", (folder / "httpd.conf").string(), "-DFOREGROUND"};
}

} // namespace

Apache::Apache() : server_("apache", {"tls12", "tls13", "http11"}, configure) {}

std::string Apache::origin(const std::string& server) const
{
    return "https://127.0.0.1:" + std::to_string(server_.port(server));
}

Apache& insurerBehindApache()
{
    // A function-local static: built once on the first call and destroyed at process exit.
    static Apache apache;
    return apache;
}

} // namespace testing_support

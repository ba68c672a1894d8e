#pragma once
// Forward proxies as practices have them, run by the tests on 127.0.0.1 (Debian's packages, their own
// configuration and logs in a folder of the test's; started on first use in a test process, stopped at its
// exit):
// - squid asking for authentication, NTLM (squid's fake NTLM helper, which takes any user) and Basic (a
//   password file) offered together, as a Windows domain's proxy does;
// - tinyproxy without authentication, and tinyproxy asking for Basic.
// Each tunnels HTTPS with CONNECT and relays plain HTTP.

#include "tests/support/server_process.h"

#include <string>
#include <vector>

namespace testing_support {

// The credentials the proxies that ask for them accept; never to appear in any log of the plug-in.
inline constexpr const char* kProxyUser = "cabinet";
inline constexpr const char* kProxyPassword = "Mdp-Proxy-7Yq2";

class ForwardProxy {
public:
    enum class Kind { squidNtlmAndBasic, tinyproxy, tinyproxyBasic };
    explicit ForwardProxy(Kind kind);

    // "http://127.0.0.1:PORT".
    std::string url() const;
    // The lines of its access log that hold the text (squid: "... CONNECT 127.0.0.1:PORT USER ...").
    std::vector<std::string> logLines(const std::string& text) const;

private:
    ServerProcess server_;
};

// The proxies of this test process.
ForwardProxy& squidProxy();
ForwardProxy& openTinyproxy();
ForwardProxy& basicTinyproxy();

} // namespace testing_support

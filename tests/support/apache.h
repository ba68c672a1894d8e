#pragma once
// Apache httpd (Debian's apache2, mod_ssl and mod_http2) in front of the local insurer, as a practice's
// insurer or a middlebox would be: two servers, TLS 1.2 only and TLS 1.3 only, each offering HTTP/2 and
// HTTP/1.1, proxying "/lps" to the insurer; under "/mutual" a client certificate of the test PKI's client
// CA is asked for that location only (TLS 1.2: renegotiation; TLS 1.3: post-handshake authentication; on
// HTTP/2, which allows neither, Apache refuses the request with HTTP_1_1_REQUIRED). It also answers as a
// server does what is no insurer's answer: "/moved" (301), "/elsewhere" (302), "/again" (307) and
// "/private" (401, Basic), each with its own HTML page; a third server offers HTTP/1.1 alone (Apache answers
// those pages before it reads the request, and on HTTP/2 then resets the stream, which libcurl 7.88 may
// take for a failure before it reads the answer). Its own configuration, logs and pid file in a folder of
// the test's; started on first use in a test process and stopped at its exit.

#include "tests/support/server_process.h"

#include <string>
#include <vector>

namespace testing_support {

class Apache {
public:
    Apache();

    // "https://127.0.0.1:PORT" of a server: "tls12", "tls13" or "http11".
    std::string origin(const std::string& server) const;
    // The access log's lines of the requests whose URL holds the marker: "PROTOCOL TLS METHOD URI STATUS".
    std::vector<std::string> requests(const std::string& marker) const { return server_.linesWith("logs/access.log", marker); }

private:
    ServerProcess server_;
};

// The Apache of this test process, in front of cardInsurer().
Apache& insurerBehindApache();

} // namespace testing_support

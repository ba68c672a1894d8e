#pragma once
// What went wrong in an exchange, said so that a practice can act on it: libcurl's result alone says
// "Failure when receiving data from the peer" for a dozen causes (a proxy's refusal, a certificate, a
// reset connection). The cause is read from libcurl's error buffer, OpenSSL's verification of the
// server's certificate, the proxy's answer to CONNECT and the socket's system error.

#include <curl/curl.h>

#include <string>

namespace transport {

struct TransferOutcome {
    CURLcode result = CURLE_OK;
    long status = 0;          // the server's HTTP status, 0 when none came
    std::string detail;       // libcurl's error buffer
    std::string failedOption; // the option libcurl refused, when the transfer could not run
    long verifyResult = 0;    // OpenSSL's verification of the server's certificate (X509_V_...)
    long proxyStatus = 0;     // the proxy's answer to CONNECT, 0 when none
    long osError = 0;         // the system's error of the socket
    std::string server;       // the URL's host
    std::string proxy;        // the proxy's address without credentials, empty when direct
    bool proxyCredentials = false;
    bool clientCertificate = false;
    bool certificateRequested = false; // the server asked for a client certificate the client did not have
    long timeoutSeconds = 0;  // the exchange's own limit, 0 for none
    bool timeoutFromHost = true; // that limit is the host's "Timeout"
    long connectSeconds = 0;  // the connection's bound
    long stallSeconds = 0;    // the bound of a stalled transfer, 0 for none
};

// The cause of a failed exchange in French, without a final period, e.g. "le certificat du serveur a
// expiré". Meant after the texts that tell what failed ("La reponse du web service est vide : ...").
std::string failureCause(const TransferOutcome& outcome);

// Whether libcurl refused the answer's headers as too large (more than 100 KiB in one line, or 300 KiB
// in all), before the client's own bound saw them. libcurl says "Out of memory" for the first: in an
// exchange whose answers are a few kilobytes, that is what it means.
bool headersRefusedByLibcurl(const TransferOutcome& outcome);

} // namespace transport

#pragma once
// The HTTP exchanges of the plug-in, behind one interface: the SOAP posts to the insurer and the
// downloads of the CA chain. The HTTPS client of transport/ implements it; tests hand in a double.

#include <chrono>
#include <optional>
#include <string>

namespace core {

// A client certificate for mutual TLS. The extension of `cert` tells its kind: ".p12" (with a password)
// or ".pem" (with a key file).
struct MutualTls {
    std::string cert;
    std::optional<std::string> key;
    std::optional<std::string> password;
};

struct SoapRequest {
    std::string envelope;
    std::optional<MutualTls> mutualTls;
    // The sub-folder of the log folder that receives the exchange's dump files; empty: no dump files.
    std::string dumpFolder;
};

struct SoapAnswer {
    long status = 0;                                 // the HTTP status; a SOAP fault comes back like any answer
    std::string headers;                             // the answer's headers as received, one "Name: value" line each
    std::string body;                                // inflated when it came gzip-encoded
    std::chrono::system_clock::time_point requested; // just before the exchange
    std::chrono::system_clock::time_point answered;  // just after it
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Posts the envelope to the insurer (the "URL" and "Timeout" parameters) and answers what came back.
    // Throws PluginException "La reponse du web service est vide" when nothing came back, and the
    // client's own failures (client certificate, time-out parameter, CA chain).
    virtual SoapAnswer postSoap(const SoapRequest& request) = 0;
    // The body of a plain GET, whatever its status; throws std::runtime_error with the library's error text.
    virtual std::string download(const std::string& url) = 0;
};

} // namespace core

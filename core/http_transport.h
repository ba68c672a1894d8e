#pragma once
// The HTTP exchanges of the plug-in, behind one interface: the SOAP posts to the insurer and the
// downloads of the CA chain. The HTTPS client implements it; tests hand in a double.

#include <string>
#include <vector>

namespace core {

struct HttpRequest {
    std::string url;
    std::string body;
    std::vector<std::string> headers; // "Name: value"
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Throws on a failed exchange; an answer of any HTTP status is returned.
    virtual HttpResponse post(const HttpRequest& request) = 0;
    // The body of a GET; throws on failure.
    virtual std::string download(const std::string& url) = 0;
};

} // namespace core

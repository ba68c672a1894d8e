#pragma once
// The process's one SOAP client over libcurl: an easy handle set up once with its fixed options (the CA
// file last, once the CA chain was checked), then one request at a time: the request text is read from
// the front as it is sent, the answer's headers and body are kept until the next request.

#include "core/http_transport.h"
#include "transport/easy_handle.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace transport {

// Checks (and renews when needed) the CA chain of a CA file before the handle trusts it; throws when the
// chain cannot be had.
using CaChainCheck = std::function<void(const std::filesystem::path& caFile)>;

// The insurer's LPS endpoint, used when the host set no "URL".
inline constexpr const char* kDefaultEndpoint = "https://services-ps.ameli.fr/lps";

class SoapHttpClient {
public:
    SoapHttpClient() = default;
    // The callbacks hold pointers into the client: it stays where it was made.
    SoapHttpClient(const SoapHttpClient&) = delete;
    SoapHttpClient& operator=(const SoapHttpClient&) = delete;

    bool hasHandle() const { return handle_.has_value(); }
    // Makes the handle when there is none and sets its fixed options; the CA chain of `caFile` is checked
    // just before the handle is given its ".crt" file. When the check fails the handle is dropped (the
    // next request sets it up again) and the failure goes on; when an option does not take, the handle is
    // dropped too and PluginException "La reponse du web service est vide" thrown.
    void setUp(const CaChainCheck& check, const std::filesystem::path& caFile);
    // Command 3.
    void destroyHandle();

    void setRequest(std::string request) { request_ = std::move(request); }
    // Posts the request on the handle set up before; dump files go to `dumpFolder` unless it is empty.
    // Throws PluginException "La reponse du web service est vide" when no body came back (an option that
    // did not take means no transfer), and, before anything is sent, PluginException for a URL that is not
    // https and the failures of the client certificate and the "Timeout" parameter.
    void perform(const std::optional<core::MutualTls>& mutualTls, const std::filesystem::path& dumpFolder);

    const std::string& answerBody() const { return body_; }
    const std::string& headerText() const { return headers_; }
    long status() const { return status_; }

private:
    static size_t readRequest(char* buffer, size_t size, size_t count, void* client);
    CURLcode transferWithFallback();

    std::optional<EasyHandle> handle_;
    std::string request_;
    std::string body_;
    std::string headers_;
    long status_ = 0;
};

// The CA file the handle is given: the CA path with the extension ".crt".
std::filesystem::path caInfoPath(const std::filesystem::path& caFile);

} // namespace transport

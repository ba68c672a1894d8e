#pragma once
// The process's one SOAP client over libcurl: an easy handle set up once with its fixed options (the CA
// file last, once the CA chain was checked), then one request at a time: the request text is read from
// the front as it is sent, the answer's headers and body are kept until the next request.

#include "core/http_transport.h"
#include "transport/bounded_text.h"
#include "transport/easy_handle.h"
#include "transport/limits.h"

#include <filesystem>
#include <cstdint>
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
    // Makes the handle when there is none, or when its ".crt" file changed since (libcurl reads the file
    // once per handle), and sets its fixed options; the CA chain of `caFile` is checked just before the
    // handle is given its ".crt" file, the only trust it has. When the check fails the handle is dropped (the
    // next request sets it up again) and the failure goes on; when an option does not take, the handle is
    // dropped too and PluginException "La reponse du web service est vide" thrown.
    void setUp(const CaChainCheck& check, const std::filesystem::path& caFile);
    // Command 3.
    void destroyHandle();

    void setRequest(std::string request) { request_ = std::move(request); }
    // Posts the request on the handle set up before, within `limits`; dump files go to `dumpFolder` unless
    // it is empty. Throws PluginException when the URL is not https, and the failures of the client
    // certificate and the "Timeout" parameter, before anything is sent; then PluginException "La reponse
    // du web service est vide" when no body came back (an option that did not take means no transfer),
    // and the refusals of finishAnswer (transport/received_answer.h): an answer cut short or too large.
    void perform(const std::optional<core::MutualTls>& mutualTls, const std::filesystem::path& dumpFolder,
                 const Limits& limits);

    const std::string& answerBody() const { return body_.text; }
    const std::string& headerText() const { return headers_.text; }
    long status() const { return status_; }

private:
    static size_t readRequest(char* buffer, size_t size, size_t count, void* client);
    CURLcode transferWithFallback(const Limits& limits);
    void resetAnswer(const Limits& limits);

    // The CA file as the handle first read it: libcurl keeps the trust it built from it with the handle.
    struct CaFileStamp {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        bool operator==(const CaFileStamp&) const = default;
    };
    static CaFileStamp stampOf(const std::filesystem::path& file);

    std::optional<EasyHandle> handle_;
    CaFileStamp caStamp_;
    std::string request_;
    BoundedText body_;
    BoundedText headers_;
    long status_ = 0;
};

// The CA file the handle is given: the CA path with the extension ".crt".
std::filesystem::path caInfoPath(const std::filesystem::path& caFile);

} // namespace transport

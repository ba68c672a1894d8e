#pragma once
// The process's one SOAP client over libcurl: an easy handle set up once with its fixed options (the CA
// file last, once the CA chain was checked), then one request at a time: the request text is sent with
// its length, from a position libcurl may set back to post it again; the answer's headers and body are
// kept until the next request.

#include "core/http_transport.h"
#include "transport/bounded_text.h"
#include "transport/easy_handle.h"
#include "transport/limits.h"
#include "transport/request_body.h"
#include "transport/tls_floor.h"
#include "transport/trace.h"
#include "transport/transfer_failure.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace transport {

struct ProxySetting;

// Checks (and renews when needed) the CA chain of a CA file before the handle trusts it; throws when the
// chain cannot be had.
using CaChainCheck = std::function<void(const std::filesystem::path& caFile)>;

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
    // dropped too and PluginException "La reponse du web service est vide : ..." thrown.
    void setUp(const CaChainCheck& check, const std::filesystem::path& caFile);
    // Command 3.
    void destroyHandle();

    void setRequest(std::string request) { request_.set(std::move(request)); }
    // Posts the request on the handle set up before, within `limits`; dump files go to `dumpFolder` unless
    // it is empty. Throws PluginException, before anything is sent, for the parameters (transport/
    // request_parameters.h), the proxy's settings (transport/proxy.h) and the client certificate; then the
    // refusals of finishAnswer (transport/received_answer.h): no answer, with its cause, an answer cut
    // short, too large, or not the insurer's.
    void perform(const std::optional<core::MutualTls>& mutualTls, const std::filesystem::path& dumpFolder,
                 const Limits& limits);

    const std::string& answerBody() const { return body_.text; }
    const std::string& headerText() const { return headers_.text; }
    long status() const { return status_; }

private:
    CURLcode transferWithFallback(const Limits& limits);
    void resetAnswer(const Limits& limits);
    // Sets the request's options and runs the transfer when they all took; what happened in `outcome`.
    void exchange(const std::string& url, const std::optional<core::MutualTls>& mutualTls, const ProxySetting& proxy,
                  const Limits& limits, TransferOutcome& outcome);
    // What libcurl says of the transfer beyond its result, the status first.
    void readOutcome(TransferOutcome& outcome);

    // The CA file as the handle first read it: libcurl keeps the trust it built from it with the handle.
    struct CaFileStamp {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        bool operator==(const CaFileStamp&) const = default;
    };
    static CaFileStamp stampOf(const std::filesystem::path& file);

    std::optional<EasyHandle> handle_;
    CaFileStamp caStamp_;
    RequestBody request_;
    BoundedText body_;
    BoundedText headers_;
    long status_ = 0;
    std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
    TraceMask traceMask_;
    TlsObservation tls_;
};

// The CA file the handle is given: the CA path with the extension ".crt".
std::filesystem::path caInfoPath(const std::filesystem::path& caFile);

} // namespace transport

#pragma once
// Options given to an easy handle in a fixed order, each logged as "CURL : NAME = VALUE(EXPRESSION),
// res=RESULT". Once one fails the rest of the chain is skipped without a word; the client then runs no
// transfer on the handle (ok(), result()).

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace transport {

// The option and its name, e.g. CURL_OPTION(CURLOPT_URL).
#define CURL_OPTION(option) option, #option

class OptionChain {
public:
    explicit OptionChain(CURL* handle) : handle_(handle) {}

    OptionChain& number(CURLoption option, std::string_view name, long value, std::string_view expression);
    // A null text resets the option to libcurl's default.
    OptionChain& text(CURLoption option, std::string_view name, const char* value, std::string_view expression);
    // An address: its user and password, if it has any, show as stars.
    OptionChain& url(CURLoption option, std::string_view name, const char* value, std::string_view expression);
    // A text that must not reach the log: only its length shows, as stars.
    OptionChain& secret(CURLoption option, std::string_view name, const char* value, std::string_view expression);
    OptionChain& pointer(CURLoption option, std::string_view name, void* value, std::string_view expression);
    // The read and write callbacks have the same type.
    OptionChain& callback(CURLoption option, std::string_view name, curl_write_callback value,
                          std::string_view expression);
    OptionChain& callback(CURLoption option, std::string_view name, curl_debug_callback value,
                          std::string_view expression);
    OptionChain& callback(CURLoption option, std::string_view name, curl_ssl_ctx_callback value,
                          std::string_view expression);

    bool ok() const { return result_ == CURLE_OK; }
    CURLcode result() const { return result_; }
    // The option that did not take, by its name; empty while all did.
    const std::string& failedOption() const { return failedOption_; }

private:
    template <typename Value>
    OptionChain& set(CURLoption option, std::string_view name, Value value, const std::string& shown,
                     std::string_view expression);

    CURL* handle_;
    CURLcode result_ = CURLE_OK;
    std::string failedOption_;
};

// How a text option's value shows in the log: the text itself, or 0x0 for none.
std::string shownText(const char* value);

} // namespace transport

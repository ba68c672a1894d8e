#pragma once
// The libcurl calls that can fail, through one table: the library's own by default, a test's table to make
// any one of them fail. Handle clean-up and error texts are called directly: they cannot fail.

#include <curl/curl.h>

#include <functional>
#include <variant>

namespace transport {

// What an option is set to. The read and write callbacks have the same type.
using OptionValue =
    std::variant<long, const char*, void*, curl_write_callback, curl_debug_callback, curl_ssl_ctx_callback>;

struct CurlCalls {
    std::function<CURL*()> easyInit;
    std::function<CURLcode(CURL*, CURLoption, const OptionValue&)> setOption;
    std::function<CURLcode(CURL*)> perform;
    std::function<CURLcode(CURL*, CURLINFO, long*)> longInfo;
    std::function<curl_slist*(curl_slist*, const char*)> appendHeader;

    static CurlCalls library();
};

// The table in use: the process's (transport/state.h).
CurlCalls& curl();

} // namespace transport

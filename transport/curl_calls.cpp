/*
 * Builds the table of libcurl calls that forward straight to the library, and reaches the
 * process's table through transportState().
 */
#include "transport/curl_calls.h"

#include "transport/state.h"

namespace transport {

CurlCalls CurlCalls::library()
{
    return {
        [] { return curl_easy_init(); },
        [](CURL* handle, CURLoption option, const OptionValue& value) {
            // The variant is unpacked so curl_easy_setopt receives the held value with its own
            // type, which its variadic argument needs.
            return std::visit([&](auto held) { return curl_easy_setopt(handle, option, held); }, value);
        },
        [](CURL* handle) { return curl_easy_perform(handle); },
        [](CURL* handle, CURLINFO info, long* value) { return curl_easy_getinfo(handle, info, value); },
        [](curl_slist* list, const char* text) { return curl_slist_append(list, text); },
    };
}

CurlCalls& curl() { return transportState().curl; }

} // namespace transport

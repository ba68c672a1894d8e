/*
 * Sets options on one easy handle in chained calls and logs each one in a form chosen by its kind.
 * Numbers show as they are, URLs with their credentials masked, secrets as stars, and pointers and
 * callbacks as addresses. Every setter goes through set, which stops at the first failure and
 * keeps that failure's code and option name for the caller to check.
 */
#include "transport/option_chain.h"

#include "log/logger.h"
#include "transport/curl_calls.h"
#include "utils/secret.h"

#include <fmt/format.h>

#include <cstring>

namespace transport {

namespace {

std::string shownPointer(const void* value) { return fmt::format("{}", value); }

template <typename Function>
std::string shownFunction(Function value)
{
    // Function pointers are cast to const void* so that fmt formats them as addresses.
    return shownPointer(reinterpret_cast<const void*>(value));
}

} // namespace

std::string shownText(const char* value) { return value ? std::string(value) : shownPointer(nullptr); }

template <typename Value>
OptionChain& OptionChain::set(CURLoption option, std::string_view name, Value value, const std::string& shown,
                              std::string_view expression)
{
    // After a failure, each later call returns at once without setting or logging. result_ and
    // failedOption_ therefore keep the first failing option.
    if (!ok())
        return *this;
    result_ = curl().setOption(handle_, option, value);
    logger::info("CURL : {0} = {1}({2}), res={3}", name, shown, expression, curl_easy_strerror(result_));
    if (!ok())
        failedOption_ = name;
    return *this;
}

OptionChain& OptionChain::number(CURLoption option, std::string_view name, long value, std::string_view expression)
{
    return set(option, name, value, fmt::format("{}", value), expression);
}

OptionChain& OptionChain::text(CURLoption option, std::string_view name, const char* value, std::string_view expression)
{
    return set(option, name, value, shownText(value), expression);
}

OptionChain& OptionChain::url(CURLoption option, std::string_view name, const char* value, std::string_view expression)
{
    // A null URL skips the masking helper and shows as the null pointer text.
    return set(option, name, value, value ? utils::maskedUrlCredentials(value) : shownText(value), expression);
}

OptionChain& OptionChain::secret(CURLoption option, std::string_view name, const char* value,
                                 std::string_view expression)
{
    // Only the length shows: "pass123" logs as seven stars, and a null value logs as the null
    // pointer text.
    const std::string shown = value ? std::string(std::strlen(value), '*') : shownText(nullptr);
    return set(option, name, value, shown, expression);
}

OptionChain& OptionChain::pointer(CURLoption option, std::string_view name, void* value, std::string_view expression)
{
    return set(option, name, value, shownPointer(value), expression);
}

OptionChain& OptionChain::callback(CURLoption option, std::string_view name, curl_write_callback value,
                                   std::string_view expression)
{
    // Each callback overload hands setOption a value of that callback's own pointer type.
    return set(option, name, value, shownFunction(value), expression);
}

OptionChain& OptionChain::callback(CURLoption option, std::string_view name, curl_debug_callback value,
                                   std::string_view expression)
{
    return set(option, name, value, shownFunction(value), expression);
}

OptionChain& OptionChain::callback(CURLoption option, std::string_view name, curl_ssl_ctx_callback value,
                                   std::string_view expression)
{
    return set(option, name, value, shownFunction(value), expression);
}

} // namespace transport

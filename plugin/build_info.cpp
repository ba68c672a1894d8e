/*
 * Reports build facts fixed at compile time. The compiler and architecture come from predefined
 * macros, and library versions come from the version macros of the headers built against.
 */
#include "plugin/build_info.h"

#include <curl/curlver.h>
#include <json/version.h>
#include <openssl/opensslv.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <fmt/format.h>

namespace build_info {

std::string compilerName()
{
#if defined(__clang__)
    return "Clang";
#elif defined(__GNUC__)
    return "GCC";
#elif defined(_MSC_VER)
    return "MSVC";
#else
    return "unknown";
#endif
}

std::string compilerVersion()
{
#if defined(__clang__)
    return fmt::format("{}.{}", __clang_major__, __clang_minor__);
#elif defined(__GNUC__)
    return fmt::format("{}.{}", __GNUC__, __GNUC_MINOR__);
#elif defined(_MSC_VER)
    // For example, _MSC_VER 1938 becomes "19.38".
    return fmt::format("{}.{}", _MSC_VER / 100, _MSC_VER % 100);
#else
    return "0.0";
#endif
}

std::string architecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#else
    return "unknown";
#endif
}

std::string zlibVersion() { return ZLIB_VERSION; }
std::string opensslVersion() { return OPENSSL_VERSION_TEXT; }
std::string jsoncppVersion() { return JSONCPP_VERSION_STRING; }
// pugixml gives its version as the header's integer, not as text.
int pugixmlVersion() { return PUGIXML_VERSION; }
std::string curlVersion() { return LIBCURL_VERSION; }

} // namespace build_info

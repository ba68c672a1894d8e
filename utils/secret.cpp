#include "utils/secret.h"

#include <openssl/crypto.h>

namespace utils {

void wipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

void wipe(std::string& text) { wipe(text.data(), text.size()); }

std::string maskedUrlCredentials(const std::string& url)
{
    const auto scheme = url.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto authorityEnd = url.find_first_of("/?#", start);
    const auto at = url.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + kMaskedSecret + url.substr(at);
}

} // namespace utils

/*
 * Computes a SHA-256 digest with OpenSSL's one-shot EVP_Digest, and throws std::runtime_error when
 * the call fails or gives other than 32 bytes.
 */
#include "assertion/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace assertion {

std::array<std::uint8_t, 32> sha256(std::string_view bytes)
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("Failed compute SHA-256");
    return digest;
}

} // namespace assertion

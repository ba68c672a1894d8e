#pragma once
// The tests' one check of a card signature: RSA-SHA256 with PKCS #1 v1.5 padding, verified by OpenSSL
// against the public key of a certificate.

#include <openssl/x509.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace testing_support {

using X509Owner = std::unique_ptr<X509, decltype(&X509_free)>;

// The certificate, or null when the bytes or the text hold none.
X509Owner certificateFromDer(std::span<const unsigned char> der);
X509Owner certificateFromPem(const std::string& pem);

bool verifiesSha256Rsa(const X509* certificate, std::span<const unsigned char> data,
                       std::span<const unsigned char> signature);

inline std::span<const unsigned char> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace testing_support

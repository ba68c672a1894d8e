#pragma once
// A PKCS#7 signed-data structure used as a certificate bundle (".p7b"): certificates, no content.

#include "sslpp/src/handle.h"
#include "sslpp/src/x509_certificate.h"

#include <openssl/pkcs7.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sslpp {

class Pkcs7 {
public:
    // The first PEM PKCS#7 structure of the text when it is signed data; none otherwise, OpenSSL's
    // errors left in its queue (sslpp::takeErrors).
    static std::optional<Pkcs7> fromPem(std::string_view pem);
    // A new bundle of these certificates (shared, not copied), in order, as "openssl crl2pkcs7 -nocrl"
    // makes one. Throws std::runtime_error when OpenSSL cannot.
    static Pkcs7 bundle(const std::vector<Certificate>& certificates);

    // Owned copies of its certificates, in order.
    std::vector<Certificate> certificates() const;
    // Appends the certificate (shared, not copied) after the others.
    void addCertificate(const Certificate& certificate);
    std::string pem() const;

private:
    explicit Pkcs7(Handle<PKCS7, PKCS7_free> handle) : handle_(std::move(handle)) {}
    Handle<PKCS7, PKCS7_free> handle_;
};

} // namespace sslpp

#pragma once
// An X.509 certificate: owned when decoded here, borrowed when it comes from elsewhere.

#include "sslpp/src/asn1_time.h"
#include "sslpp/src/handle.h"
#include "sslpp/src/x509_extension.h"
#include "sslpp/src/x509_name.h"

#include <openssl/x509.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sslpp {

class Certificate {
public:
    Certificate() = default;
    static Certificate borrow(X509* certificate);

    // The certificate the bytes begin with; throws std::runtime_error "Failed parse DER".
    static Certificate fromDer(std::span<const std::uint8_t> der);
    // The first certificate of a PEM text; throws std::runtime_error "Failed parse PEM".
    static Certificate fromPem(std::string_view pem);
    // Every certificate block of a PEM text, in order; stops at the first block that does not read.
    static std::vector<Certificate> allFromPem(std::string_view pem);

    // Another owner of the same certificate (OpenSSL counts the references).
    Certificate share() const;

    // Borrowed from this certificate, so not offered on a temporary one.
    Name subjectName() const&;
    Name issuerName() const&;
    Asn1Time notBefore() const&;
    Asn1Time notAfter() const&;
    Name subjectName() const&& = delete;
    Name issuerName() const&& = delete;
    Asn1Time notBefore() const&& = delete;
    Asn1Time notAfter() const&& = delete;

    // The first extension of that type (see objectNid for the lookup), or none.
    std::optional<Extension> findExtension(const std::string& oid, const std::string& longName,
                                           const std::string& shortName) const&;
    std::optional<Extension> findExtension(const std::string&, const std::string&, const std::string&) const&& = delete;

    std::vector<std::uint8_t> der() const;
    // One "-----BEGIN CERTIFICATE-----" block.
    std::string pem() const;
    // notBefore <= when < notAfter; false for a time OpenSSL cannot read.
    bool validAt(std::time_t when) const;
    // Issued by itself, its own key verifying its signature.
    bool selfSigned() const;
    // May issue certificates: a CA by its basic constraints (or key usage), or a self-signed version 1
    // certificate, as OpenSSL's chain building sees it.
    bool authority() const;

    X509* get() const { return handle_.get(); }
    bool owns() const { return handle_.owns(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    explicit Certificate(Handle<X509, X509_free> handle) : handle_(std::move(handle)) {}
    Handle<X509, X509_free> handle_;
};

} // namespace sslpp

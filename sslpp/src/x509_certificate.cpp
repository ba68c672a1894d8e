#include "sslpp/src/x509_certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace sslpp {

namespace {

using BioOwner = std::unique_ptr<BIO, decltype(&BIO_free)>;

} // namespace

Certificate Certificate::borrow(X509* certificate) { return Certificate({certificate, false}); }

Certificate Certificate::fromDer(std::span<const std::uint8_t> der)
{
    if (der.empty() || der.size() > static_cast<size_t>(std::numeric_limits<long>::max()))
        throw std::runtime_error("Failed parse DER");
    const unsigned char* cursor = der.data();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (!certificate) {
        ERR_clear_error();
        throw std::runtime_error("Failed parse DER");
    }
    return Certificate({certificate, true});
}

Certificate Certificate::fromPem(std::string_view pem)
{
    if (pem.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Failed parse PEM");
    const BioOwner bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    X509* certificate = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!certificate) {
        ERR_clear_error();
        throw std::runtime_error("Failed parse PEM");
    }
    return Certificate({certificate, true});
}

Name Certificate::subjectName() const& { return Name::borrow(X509_get_subject_name(handle_.get())); }

Name Certificate::issuerName() const& { return Name::borrow(X509_get_issuer_name(handle_.get())); }

Asn1Time Certificate::notBefore() const& { return Asn1Time::borrow(X509_get0_notBefore(handle_.get())); }

Asn1Time Certificate::notAfter() const& { return Asn1Time::borrow(X509_get0_notAfter(handle_.get())); }

std::optional<Extension> Certificate::findExtension(const std::string& oid, const std::string& longName,
                                                    const std::string& shortName) const&
{
    const int nid = objectNid(oid, longName, shortName);
    const int index = X509_get_ext_by_NID(handle_.get(), nid, -1);
    if (index < 0)
        return std::nullopt;
    return Extension::borrow(X509_get_ext(handle_.get(), index));
}

std::vector<std::uint8_t> Certificate::der() const
{
    const int length = i2d_X509(handle_.get(), nullptr);
    if (length <= 0)
        throw std::runtime_error("Failed encode DER");
    std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
    unsigned char* cursor = bytes.data();
    i2d_X509(handle_.get(), &cursor);
    return bytes;
}

} // namespace sslpp

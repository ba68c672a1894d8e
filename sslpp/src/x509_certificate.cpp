/*
 * Decodes, shares, inspects and encodes X.509 certificates. The decoders return owned handles; on
 * failure they clear OpenSSL's error queue and then throw. borrow wraps a pointer without taking a
 * reference, while share raises OpenSSL's reference count and returns a new owned handle. The
 * name, time and extension accessors return wrappers borrowed from the certificate, so it must
 * stay alive while they are in use.
 */
#include "sslpp/src/x509_certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace sslpp {

namespace {

using BioOwner = std::unique_ptr<BIO, decltype(&BIO_free)>;

} // namespace

// No reference is taken here. The result is valid only while whoever really owns the certificate
// keeps it.
Certificate Certificate::borrow(X509* certificate) { return Certificate({certificate, false}); }

Certificate Certificate::fromDer(std::span<const std::uint8_t> der)
{
    // An empty span is refused at once. d2i_X509 takes a long length, so a longer span is refused
    // too.
    if (der.empty() || der.size() > static_cast<size_t>(std::numeric_limits<long>::max()))
        throw std::runtime_error("Failed parse DER");
    const unsigned char* cursor = der.data();
    // d2i_X509 moves cursor past the bytes it read. Anything after the first certificate is never
    // looked at.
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
    // The memory BIO reads the text in place without copying it, which works because pem outlives
    // bio inside this call.
    const BioOwner bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    X509* certificate = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!certificate) {
        ERR_clear_error();
        throw std::runtime_error("Failed parse PEM");
    }
    return Certificate({certificate, true});
}

std::vector<Certificate> Certificate::allFromPem(std::string_view pem)
{
    std::vector<Certificate> certificates;
    if (pem.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return certificates;
    const BioOwner bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    // Each PEM_read_bio_X509 call continues where the previous one stopped. A null result ends the
    // loop, both when the text runs out and when a block fails to decode. If bio cannot be
    // created, the result is empty.
    while (bio) {
        X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!certificate)
            break;
        certificates.push_back(Certificate({certificate, true}));
    }
    // The end of the text shows as a "no start line" error.
    ERR_clear_error();
    return certificates;
}

Certificate Certificate::share() const
{
    // This works on borrowed and owned handles alike. The reference added here is the one the new
    // owned handle releases when it goes away.
    if (!handle_ || X509_up_ref(handle_.get()) != 1)
        throw std::runtime_error("Failed share certificate");
    return Certificate({handle_.get(), true});
}

Name Certificate::subjectName() const& { return Name::borrow(X509_get_subject_name(handle_.get())); }

Name Certificate::issuerName() const& { return Name::borrow(X509_get_issuer_name(handle_.get())); }

Asn1Time Certificate::notBefore() const& { return Asn1Time::borrow(X509_get0_notBefore(handle_.get())); }

Asn1Time Certificate::notAfter() const& { return Asn1Time::borrow(X509_get0_notAfter(handle_.get())); }

std::optional<Extension> Certificate::findExtension(const std::string& oid, const std::string& longName,
                                                    const std::string& shortName) const&
{
    // On its first use the lookup may register the OID under these names, so later calls map it to
    // the same NID.
    const int nid = objectNid(oid, longName, shortName);
    // A lastpos of -1 starts the search at the first extension, so only the first match is ever
    // returned.
    const int index = X509_get_ext_by_NID(handle_.get(), nid, -1);
    if (index < 0)
        return std::nullopt;
    // X509_get_ext returns a pointer into the certificate, which the Extension only borrows.
    return Extension::borrow(X509_get_ext(handle_.get(), index));
}

std::vector<std::uint8_t> Certificate::der() const
{
    // A first pass with a null output only measures the encoding. The second pass writes into a
    // buffer of exactly that size.
    const int length = i2d_X509(handle_.get(), nullptr);
    if (length <= 0)
        throw std::runtime_error("Failed encode DER");
    std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
    unsigned char* cursor = bytes.data();
    // i2d_X509 moves cursor forward as it writes; bytes still points to the start of the buffer.
    i2d_X509(handle_.get(), &cursor);
    return bytes;
}

std::string Certificate::pem() const
{
    const BioOwner bio(BIO_new(BIO_s_mem()), &BIO_free);
    // The certificate is written into a growing memory BIO. On failure the queue is cleared and
    // the exception carries no OpenSSL text.
    if (!bio || PEM_write_bio_X509(bio.get(), handle_.get()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("Failed write PEM");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

bool Certificate::validAt(std::time_t when) const
{
    // X509_cmp_time: -1 when the certificate's time is at or before `when`, 1 after it, 0 when unreadable.
    return X509_cmp_time(X509_get0_notBefore(handle_.get()), &when) == -1 &&
           X509_cmp_time(X509_get0_notAfter(handle_.get()), &when) == 1;
}

bool Certificate::selfSigned() const
{
    if (!handle_)
        return false;
    // A flag of 1 also checks the signature against the certificate's own key. A failed check may
    // leave errors in the queue, which are cleared here.
    const int verdict = X509_self_signed(handle_.get(), 1);
    ERR_clear_error();
    return verdict == 1;
}

bool Certificate::authority() const
{
    if (!handle_)
        return false;
    const int verdict = X509_check_ca(handle_.get());
    ERR_clear_error();
    // X509_check_ca returns 0 for a certificate that is not a CA and a nonzero value for each kind
    // of CA it recognises. Any nonzero value counts as true.
    return verdict != 0;
}

} // namespace sslpp

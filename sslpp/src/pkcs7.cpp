/*
 * Reads, builds and writes PKCS#7 signed-data structures that carry certificates only. fromPem and
 * bundle each produce an owned structure whose signed-data part exists: fromPem rejects any other
 * type, and bundle sets the signed type itself. certificates, addCertificate and pem then work
 * directly on that part.
 */
#include "sslpp/src/pkcs7.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace sslpp {

namespace {

using BioOwner = std::unique_ptr<BIO, decltype(&BIO_free)>;

} // namespace

std::optional<Pkcs7> Pkcs7::fromPem(std::string_view pem)
{
    // BIO_new_mem_buf takes an int length, so a longer text is refused rather than cut short.
    if (pem.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const BioOwner bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    PKCS7* structure = bio ? PEM_read_bio_PKCS7(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!structure)
        return std::nullopt;
    // The structure is wrapped before the type check, so that it is freed when the check rejects
    // it.
    Pkcs7 read({structure, true});
    if (!PKCS7_type_is_signed(structure) || !structure->d.sign)
        return std::nullopt;
    return read;
}

Pkcs7 Pkcs7::bundle(const std::vector<Certificate>& certificates)
{
    Pkcs7 made({PKCS7_new(), true});
    PKCS7* structure = made.handle_.get();
    // Signed data without content nor signers: the content type alone says "data".
    if (!structure || PKCS7_set_type(structure, NID_pkcs7_signed) != 1) {
        ERR_clear_error();
        throw std::runtime_error("Failed make PKCS7");
    }
    // Sets the inner content type to data without adding any content, which is the shape of a
    // bundle that only carries certificates.
    structure->d.sign->contents->type = OBJ_nid2obj(NID_pkcs7_data);
    for (const Certificate& certificate : certificates)
        made.addCertificate(certificate);
    return made;
}

std::vector<Certificate> Pkcs7::certificates() const
{
    std::vector<Certificate> certificates;
    const STACK_OF(X509)* stack = handle_.get()->d.sign->cert;
    for (int i = 0; i < sk_X509_num(stack); ++i)
        certificates.push_back(Certificate::borrow(sk_X509_value(stack, i)).share());
    return certificates;
}

void Pkcs7::addCertificate(const Certificate& certificate)
{
    // On failure the error queue is cleared, so the exception carries no OpenSSL detail.
    if (PKCS7_add_certificate(handle_.get(), certificate.get()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("Failed add certificate to PKCS7");
    }
}

std::string Pkcs7::pem() const
{
    const BioOwner bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PKCS7(bio.get(), handle_.get()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("Failed write PEM PKCS7");
    }
    char* data = nullptr;
    // The data points into the BIO's own buffer, so it is copied into the string before bio is
    // freed at the end of the scope.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

} // namespace sslpp

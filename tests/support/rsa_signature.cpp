/*
 * Loads a certificate from DER bytes or PEM text and checks an RSA-SHA256 signature with its
 * public key through OpenSSL; X509Owner frees each loaded certificate with X509_free.
 */
#include "tests/support/rsa_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace testing_support {

X509Owner certificateFromDer(std::span<const unsigned char> der)
{
    // d2i_X509 advances the cursor it is given, so a copy of the pointer is passed.
    const unsigned char* cursor = der.data();
    return X509Owner(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), &X509_free);
}

X509Owner certificateFromPem(const std::string& pem)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
    return X509Owner(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
}

bool verifiesSha256Rsa(const X509* certificate, std::span<const unsigned char> data,
                       std::span<const unsigned char> signature)
{
    // A missing certificate or an empty signature gives false without calling OpenSSL.
    if (!certificate || signature.empty())
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(certificate)) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

} // namespace testing_support

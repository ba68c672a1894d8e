/*
 * Builds a test assertion::Signer from two PEM files. The certificate is turned into DER and the
 * key parsed once, up front, so a bad key file throws from pemSigner() rather than at signing
 * time. The Signer's first callable returns the DER; the second signs the bytes it is given with
 * SHA-256 under the key.
 */
#include "tests/unit/pem_signer.h"

#include "sslpp/src/x509_certificate.h"
#include "tests/support/temp_dir.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {

using Key = std::shared_ptr<EVP_PKEY>;

Key readKey(const std::filesystem::path& keyPem)
{
    const std::string keyText = readFile(keyPem);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())),
                                                  &BIO_free);
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key)
        throw std::runtime_error("cannot read the test key " + keyPem.string());
    return key;
}

// A sizing call with no buffer, then the signing call, then a trim to the length actually written.
assertion::Bytes signature(EVP_PKEY* key, std::span<const unsigned char> text)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, text.data(), text.size()) != 1)
        throw std::runtime_error("test signature failed");
    assertion::Bytes bytes(length);
    if (EVP_DigestSign(context.get(), bytes.data(), &length, text.data(), text.size()) != 1)
        throw std::runtime_error("test signature failed");
    bytes.resize(length);
    return bytes;
}

} // namespace

assertion::Signer pemSigner(const std::filesystem::path& certificatePem, const std::filesystem::path& keyPem)
{
    const assertion::Bytes der = sslpp::Certificate::fromPem(readFile(certificatePem)).der();
    const Key key = readKey(keyPem);
    // Both lambdas capture by value. der is copied into the first, which returns a fresh copy on
    // each call. The shared key keeps the EVP_PKEY alive for as long as any copy of the second
    // lambda exists, and the last copy frees it.
    return {[der] { return der; }, [key](std::span<const unsigned char> text) { return signature(key.get(), text); }};
}

} // namespace testing_support

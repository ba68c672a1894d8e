/*
 * The constructor reads the certificate, kept as DER, and the private key once. build() loads that
 * certificate into the base generator before building from the template. signatureValue() signs
 * the base's canonical SignedInfo with SHA-256 and returns the signature in Base64. Once
 * releaseSession() drops the key, signatureValue() returns an empty string instead of signing.
 */
#include "tests/unit/pem_generator.h"

#include "sslpp/src/x509_certificate.h"
#include "tests/support/temp_dir.h"
#include "utils/encoding.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace testing_support {

PemGenerator::PemGenerator(const std::filesystem::path& certificatePem, const std::filesystem::path& keyPem)
    : der_(sslpp::Certificate::fromPem(readFile(certificatePem)).der())
{
    const std::string keyText = readFile(keyPem);
    // A read-only memory BIO over keyText, which lives as long as the BIO because both are locals
    // of this constructor.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())),
                                                  &BIO_free);
    key_.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key_)
        throw std::runtime_error("cannot read the test key " + keyPem.string());
}

void PemGenerator::build(const std::string& templateText)
{
    loadCertificate(der_);
    Generator::build(templateText);
}

std::string PemGenerator::signatureValue()
{
    if (!key_)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const std::string& text = canonicalSignedInfo();
    // The first EVP_DigestSign, given no output buffer, only reports the signature length. The
    // second writes the signature and sets length to the bytes actually written, which resize
    // keeps. With a 2048-bit RSA key both lengths are 256, giving 344 Base64 characters.
    size_t length = 0;
    if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) != 1)
        throw std::runtime_error("test signature failed");
    std::vector<std::uint8_t> signature(length);
    if (EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) != 1)
        throw std::runtime_error("test signature failed");
    signature.resize(length);
    return utils::encodeBase64(signature);
}

} // namespace testing_support

#pragma once
// An assertion generator for tests: the certificate and the RSA key come from PEM files instead of a
// card, and the SignedInfo is signed with RSA-SHA256 (PKCS #1 v1.5) by OpenSSL, as the card does.

#include "assertion/generator.h"

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

class PemGenerator : public assertion::Generator {
public:
    PemGenerator(const std::filesystem::path& certificatePem, const std::filesystem::path& keyPem);

    void build(const std::string& templateText) override;
    void releaseSession() override { key_.reset(); }
    std::string signatureValue() override;
    std::string inclusivePrefixes() const override { return {}; }

private:
    std::vector<std::uint8_t> der_;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

} // namespace testing_support

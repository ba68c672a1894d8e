#pragma once
// A signer for tests: the certificate and the RSA key come from PEM files instead of a card, and the
// SignedInfo is signed with RSA-SHA256 (PKCS #1 v1.5) by OpenSSL, as the card does.

#include "assertion/generator.h"
#include "assertion/signer.h"

#include <filesystem>

namespace testing_support {

assertion::Signer pemSigner(const std::filesystem::path& certificatePem, const std::filesystem::path& keyPem);

// A generator on that signer.
inline assertion::Generator pemGenerator(const std::filesystem::path& certificatePem,
                                         const std::filesystem::path& keyPem)
{
    return assertion::Generator(pemSigner(certificatePem, keyPem));
}

} // namespace testing_support

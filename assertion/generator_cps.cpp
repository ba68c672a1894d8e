/*
 * Gives GeneratorCPS its certificate and signature from a watched card session: build reads the
 * signature certificate before the base build, and signatureValue signs the canonical SignedInfo
 * that sign() kept.
 */
#include "assertion/generator_cps.h"

#include "crypto/session.h"
#include "utils/encoding.h"

namespace assertion {

namespace {

// Room for the signatures of keys of up to 4096 bits.
constexpr std::size_t kSignatureCapacity = 512;

} // namespace

void GeneratorCPS::build(const std::string& templateText)
{
    crypto::Bytes der;
    if (const auto session = session_.lock())
        der = session->getCertificate(crypto::CertificateKind::Signature);
    loadCertificate(der);
    Generator::build(templateText);
}

std::string GeneratorCPS::signatureValue()
{
    const auto session = session_.lock();
    if (!session)
        return {};
    const std::string& signedInfo = canonicalSignedInfo();
    // The card signs the exact bytes of that text, with room for a 512-byte signature.
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(signedInfo.data()), signedInfo.size());
    return utils::encodeBase64(
        session->sign(bytes, kSignatureCapacity));
}

} // namespace assertion

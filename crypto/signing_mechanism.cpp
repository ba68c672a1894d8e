/*
 * Picks the mechanism the card signs with and builds the bytes handed to C_Sign for it.
 * CKM_SHA256_RSA_PKCS gets the data itself; CKM_RSA_PKCS gets the SHA-256 digest, computed here
 * with OpenSSL, after a fixed DigestInfo prefix. mechanismName only labels the choice for the log.
 */
#include "crypto/signing_mechanism.h"

#include "crypto/exception.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace crypto {

using namespace pkcs11;

namespace {

// DER of DigestInfo { AlgorithmIdentifier { id-sha256, NULL }, OCTET STRING (32 bytes) } up to the digest.
constexpr std::array<unsigned char, 19> kSha256DigestInfoPrefix = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                                                   0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                                                   0x01, 0x05, 0x00, 0x04, 0x20};

bool offers(std::span<const CK_MECHANISM_TYPE> offered, CK_MECHANISM_TYPE mechanism)
{
    return std::find(offered.begin(), offered.end(), mechanism) != offered.end();
}

} // namespace

std::optional<CK_MECHANISM_TYPE> chooseSigningMechanism(std::span<const CK_MECHANISM_TYPE> offered)
{
    // The fixed preference order decides, not the token's order: offered {CKM_RSA_PKCS,
    // CKM_SHA256_RSA_PKCS} yields CKM_SHA256_RSA_PKCS.
    for (const CK_MECHANISM_TYPE preferred : {CKM_SHA256_RSA_PKCS, CKM_RSA_PKCS})
        if (offers(offered, preferred))
            return preferred;
    return std::nullopt;
}

std::vector<unsigned char> signatureInput(CK_MECHANISM_TYPE mechanism, std::span<const unsigned char> data)
{
    // Any mechanism other than CKM_RSA_PKCS gets the data unchanged.
    if (mechanism != CKM_RSA_PKCS)
        return {data.begin(), data.end()};
    std::vector<unsigned char> input(kSha256DigestInfoPrefix.begin(), kSha256DigestInfoPrefix.end());
    // 19 prefix bytes plus a 32-byte digest: 51 bytes.
    input.resize(kSha256DigestInfoPrefix.size() + 32);
    unsigned int length = 0;
    // The digest is written right after the prefix; a failed digest or a length other than 32
    // throws with code -1.
    if (EVP_Digest(data.data(), data.size(), input.data() + kSha256DigestInfoPrefix.size(), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != 32)
        throw Exception("Signature impossible : empreinte SHA-256 non calculée.", -1);
    return input;
}

std::string_view mechanismName(CK_MECHANISM_TYPE mechanism)
{
    // Any value other than CKM_RSA_PKCS is logged under the SHA-256 name.
    return mechanism == CKM_RSA_PKCS ? "CKM_RSA_PKCS" : "CKM_SHA256_RSA_PKCS";
}

} // namespace crypto

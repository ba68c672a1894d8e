#pragma once
// How the card signs: CKM_SHA256_RSA_PKCS when the token offers it, else CKM_RSA_PKCS over the DER
// DigestInfo of the SHA-256 digest, computed here (RFC 8017, 9.2). Both give the same signature bytes;
// many cards only offer the raw one.

#include "crypto/pkcs11_types.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace crypto {

// The signing mechanism among those the token offers for signing; none when it offers neither.
std::optional<pkcs11::CK_MECHANISM_TYPE> chooseSigningMechanism(std::span<const pkcs11::CK_MECHANISM_TYPE> offered);

// What the card is given to sign the data with the mechanism: the data itself for CKM_SHA256_RSA_PKCS, the
// DigestInfo of its SHA-256 digest for CKM_RSA_PKCS.
std::vector<unsigned char> signatureInput(pkcs11::CK_MECHANISM_TYPE mechanism, std::span<const unsigned char> data);

// "CKM_SHA256_RSA_PKCS" or "CKM_RSA_PKCS", for the log.
std::string_view mechanismName(pkcs11::CK_MECHANISM_TYPE mechanism);

// The failure of a card that offers neither mechanism.
inline constexpr const char* kNoSigningMechanism =
    "Signature impossible : la carte CPS ne propose ni CKM_SHA256_RSA_PKCS ni CKM_RSA_PKCS.";

} // namespace crypto

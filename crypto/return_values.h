#pragma once
// The card library's return values as the user reads them.

#include "crypto/pkcs11_types.h"

#include <cstdint>
#include <string_view>

namespace crypto {

// French message for the low 16 bits of a return value ("Cryptolib : Erreur non spécifié." for codes
// without a message of their own).
std::string_view returnValueMessage(std::uint16_t lowBits);

// Whether the return value reads as success: libraries may set bits above the low 16 on success.
constexpr bool succeeded(pkcs11::CK_RV rv) { return (rv & 0xFFFF) == 0; }

// Whether the card refused the code presented (the CKR_PIN_* range).
constexpr bool isPinError(pkcs11::CK_RV rv) { return (rv & 0xFFFF) >= pkcs11::CKR_PIN_INCORRECT && (rv & 0xFFFF) <= 0xAF; }

// Throws crypto::Exception with the message of the low 16 bits and those bits as code, unless they are 0.
void checkReturnValue(pkcs11::CK_RV rv);

} // namespace crypto

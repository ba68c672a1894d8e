/*
 * Maps Cryptoki return values to French messages for the card holder and turns failures into
 * crypto::Exception. Only the low 16 bits are read, so bits a library sets above them on success
 * never count as failure.
 */
#include "crypto/return_values.h"

#include "crypto/exception.h"

#include <string>

namespace crypto {

std::string_view returnValueMessage(std::uint16_t lowBits)
{
    using namespace pkcs11;
    switch (lowBits) {
    case CKR_DEVICE_ERROR: return "Une erreur est survenue lors de la connexion au lecteur CPS";
    case CKR_DEVICE_REMOVED: return "Le périphérique de lecture CPS a été débranché";
    case CKR_PIN_INCORRECT: return "Code PIN incorrect.";
    case CKR_PIN_EXPIRED: return "Code PIN expiré.";
    case CKR_SESSION_CLOSED: return "La session CPS est fermée";
    case CKR_SESSION_HANDLE_INVALID: return "La session CPS est invalide";
    case CKR_TOKEN_NOT_PRESENT:
        return "Aucune carte CPS présente, merci de réintroduire votre carte CPS dans le lecteur.";
    case CKR_TOKEN_NOT_RECOGNIZED: return "La carte professionnelle n'est pas reconnue.";
    case CKR_TOKEN_WRITE_PROTECTED: return "La carte professionnelle est protégée en écriture.";
    default: return "Cryptolib : Erreur non spécifié.";
    }
}

void checkReturnValue(pkcs11::CK_RV rv)
{
    // Example: rv 0x10000 masks to 0, so nothing is thrown; any value whose low bits are nonzero
    // throws with those bits as code.
    const auto lowBits = static_cast<std::uint16_t>(rv & 0xFFFF);
    if (lowBits != 0)
        throw Exception(std::string(returnValueMessage(lowBits)), lowBits);
}

} // namespace crypto

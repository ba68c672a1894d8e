/*
 * Classifies PKCS#11 return values as a card gone or not, and words the reason logged when the
 * library is started again.
 */
#include "crypto/card_loss.h"

#include <fmt/format.h>

namespace crypto {

using namespace pkcs11;

bool meansCardGone(CK_RV rv, bool tokenWorked)
{
    // Only the low 16 bits are matched.
    switch (rv & 0xFFFF) {
    case CKR_DEVICE_ERROR:
    case CKR_DEVICE_REMOVED:
    case CKR_TOKEN_NOT_PRESENT:
    case CKR_SESSION_HANDLE_INVALID:
    case CKR_CRYPTOKI_NOT_INITIALIZED: return true;
    case CKR_GENERAL_ERROR: return tokenWorked;
    default: return false;
    }
}

std::string lossReason(const char* function, CK_RV rv) { return fmt::format("{} a répondu 0x{:x}", function, rv); }

} // namespace crypto

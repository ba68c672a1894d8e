#pragma once
// Return values after which a card library is started again: the card, its reader or the library's
// connection to them went away, and a library may not see them come back until it is finalised and
// initialised afresh (tpm2-pkcs11 after its TPM restarted, SoftHSM2 after its token folder was made again).

#include "crypto/pkcs11_types.h"

#include <string>

namespace crypto {

// CKR_DEVICE_ERROR, CKR_DEVICE_REMOVED, CKR_TOKEN_NOT_PRESENT, CKR_SESSION_HANDLE_INVALID and
// CKR_CRYPTOKI_NOT_INITIALIZED always; CKR_GENERAL_ERROR only from a token that worked before (a library
// that never worked is not started again for it). Libraries may set bits above the low 16.
bool meansCardGone(pkcs11::CK_RV rv, bool tokenWorked);

// Why the library is started again, for the log: "C_Sign a répondu 0x32".
std::string lossReason(const char* function, pkcs11::CK_RV rv);

} // namespace crypto

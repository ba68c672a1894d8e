#pragma once
// Every function of a version 2.40 function list, in list order. SERVED functions behave like a small
// token; REFUSED ones answer CKR_FUNCTION_NOT_SUPPORTED. Both kinds take injected return values.

#include <string_view>

// clang-format off
#define PKCS11_FAULT_FUNCTIONS(SERVED, REFUSED)                                                           \
    SERVED(C_Initialize) SERVED(C_Finalize) SERVED(C_GetInfo) SERVED(C_GetFunctionList)                  \
    SERVED(C_GetSlotList) SERVED(C_GetSlotInfo) SERVED(C_GetTokenInfo) SERVED(C_GetMechanismList)        \
    SERVED(C_GetMechanismInfo) REFUSED(C_InitToken) REFUSED(C_InitPIN) REFUSED(C_SetPIN)                \
    SERVED(C_OpenSession) SERVED(C_CloseSession) SERVED(C_CloseAllSessions) SERVED(C_GetSessionInfo)     \
    REFUSED(C_GetOperationState) REFUSED(C_SetOperationState) SERVED(C_Login) SERVED(C_Logout)           \
    REFUSED(C_CreateObject) REFUSED(C_CopyObject) REFUSED(C_DestroyObject) REFUSED(C_GetObjectSize)      \
    SERVED(C_GetAttributeValue) REFUSED(C_SetAttributeValue) SERVED(C_FindObjectsInit)                   \
    SERVED(C_FindObjects) SERVED(C_FindObjectsFinal) REFUSED(C_EncryptInit) REFUSED(C_Encrypt)           \
    REFUSED(C_EncryptUpdate) REFUSED(C_EncryptFinal) REFUSED(C_DecryptInit) REFUSED(C_Decrypt)           \
    REFUSED(C_DecryptUpdate) REFUSED(C_DecryptFinal) REFUSED(C_DigestInit) REFUSED(C_Digest)             \
    REFUSED(C_DigestUpdate) REFUSED(C_DigestKey) REFUSED(C_DigestFinal) SERVED(C_SignInit)               \
    SERVED(C_Sign) REFUSED(C_SignUpdate) REFUSED(C_SignFinal) REFUSED(C_SignRecoverInit)                 \
    REFUSED(C_SignRecover) REFUSED(C_VerifyInit) REFUSED(C_Verify) REFUSED(C_VerifyUpdate)               \
    REFUSED(C_VerifyFinal) REFUSED(C_VerifyRecoverInit) REFUSED(C_VerifyRecover)                         \
    REFUSED(C_DigestEncryptUpdate) REFUSED(C_DecryptDigestUpdate) REFUSED(C_SignEncryptUpdate)           \
    REFUSED(C_DecryptVerifyUpdate) REFUSED(C_GenerateKey) REFUSED(C_GenerateKeyPair) REFUSED(C_WrapKey)  \
    REFUSED(C_UnwrapKey) REFUSED(C_DeriveKey) REFUSED(C_SeedRandom) REFUSED(C_GenerateRandom)            \
    REFUSED(C_GetFunctionStatus) REFUSED(C_CancelFunction) REFUSED(C_WaitForSlotEvent)
// clang-format on

namespace pkcs11_fault {

// True for the name of a function of the list ("C_Login"); scenarios may only inject into those.
bool isCryptokiFunction(std::string_view name);

} // namespace pkcs11_fault

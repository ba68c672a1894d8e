/*
 * Declares the shapes a PKCS#11 module and its caller must agree on byte for byte. The caller
 * obtains one CK_FUNCTION_LIST pointer from the module and reaches every other function through
 * its slots, passing caller-owned structures such as CK_TOKEN_INFO or CK_ATTRIBUTE arrays that the
 * module fills in. Each call answers with a CK_RV that is compared against the CKR_ values below.
 * A mismatch in field order, width or padding would shift every later field, so the static
 * assertions after the structures stop such a build at compile time. Constants carry the
 * CK_ULONG-based types, so they compare directly with returned fields and flag words.
 */
#pragma once
// Cryptoki 2.40 declarations used to talk to PKCS#11 modules: base types, the structures the plug-in and
// its test tools exchange with a module, the complete function list, and the constants in use.
// Names are the standard's own so that calls read like the standard's text. Only the standard's entry
// point C_GetFunctionList is ever resolved by name; everything else goes through CK_FUNCTION_LIST.
//
// Map: base types - structures - function pointer types - CK_FUNCTION_LIST - constants
//      (return values, flags, attributes, classes, users, session states, mechanisms).

#include <cstddef>

#include "platform/pkcs11_packing.h"

namespace crypto::pkcs11 {

// ---- Base types. CK_ULONG is the platform's unsigned long: 32 bits on Windows, 64 on LP64 systems.

using CK_BYTE = unsigned char;
using CK_CHAR = CK_BYTE;
using CK_UTF8CHAR = CK_BYTE;
using CK_BBOOL = CK_BYTE;
using CK_ULONG = unsigned long;
using CK_LONG = long;
using CK_FLAGS = CK_ULONG;

using CK_BYTE_PTR = CK_BYTE*;
using CK_CHAR_PTR = CK_CHAR*;
using CK_UTF8CHAR_PTR = CK_UTF8CHAR*;
using CK_ULONG_PTR = CK_ULONG*;
using CK_VOID_PTR = void*;
using CK_VOID_PTR_PTR = void**;

using CK_RV = CK_ULONG;
using CK_SLOT_ID = CK_ULONG;
using CK_SESSION_HANDLE = CK_ULONG;
using CK_OBJECT_HANDLE = CK_ULONG;
using CK_OBJECT_CLASS = CK_ULONG;
using CK_ATTRIBUTE_TYPE = CK_ULONG;
using CK_MECHANISM_TYPE = CK_ULONG;
using CK_USER_TYPE = CK_ULONG;
using CK_STATE = CK_ULONG;
using CK_NOTIFICATION = CK_ULONG;
using CK_KEY_TYPE = CK_ULONG;
using CK_CERTIFICATE_TYPE = CK_ULONG;

using CK_SLOT_ID_PTR = CK_SLOT_ID*;
using CK_SESSION_HANDLE_PTR = CK_SESSION_HANDLE*;
using CK_OBJECT_HANDLE_PTR = CK_OBJECT_HANDLE*;
using CK_MECHANISM_TYPE_PTR = CK_MECHANISM_TYPE*;

// CK_BBOOL is one byte, so a template entry for a boolean attribute such as CKA_TOKEN points at
// one of these and gives ulValueLen as sizeof(CK_BBOOL), which is 1, not the width of CK_ULONG.
inline constexpr CK_BBOOL CK_FALSE = 0;
inline constexpr CK_BBOOL CK_TRUE = 1;
// All bits set: 0xFFFFFFFF with a 32-bit CK_ULONG, 0xFFFFFFFFFFFFFFFF with a 64-bit one. A module
// writes it into a count or length it cannot report, such as the ulValueLen of an attribute it
// will not return or a memory figure in CK_TOKEN_INFO.
inline constexpr CK_ULONG CK_UNAVAILABLE_INFORMATION = ~0UL;
// Zero is not a valid session or object handle, so a handle still holding this shows that no open
// or search has produced one yet.
inline constexpr CK_ULONG CK_INVALID_HANDLE = 0;

// ---- Structures.

KAVO_PKCS11_PACK_BEGIN

struct CK_VERSION {
    // Versions are two raw bytes, not text: version 2.40 is major 2, minor 40.
    CK_BYTE major;
    CK_BYTE minor;
};

struct CK_INFO {
    // The interface version the module implements; libraryVersion at the end is the module's own
    // release number.
    CK_VERSION cryptokiVersion;
    // Text fields here and in the other structures are padded with spaces to their full width and
    // carry no terminating zero, so they must be read with their array length.
    CK_UTF8CHAR manufacturerID[32];
    CK_FLAGS flags;
    CK_UTF8CHAR libraryDescription[32];
    CK_VERSION libraryVersion;
};

struct CK_SLOT_INFO {
    CK_UTF8CHAR slotDescription[64];
    CK_UTF8CHAR manufacturerID[32];
    // Tested against CKF_TOKEN_PRESENT, CKF_REMOVABLE_DEVICE and CKF_HW_SLOT; a slot can exist
    // with no token in it, which only the first bit shows.
    CK_FLAGS flags;
    CK_VERSION hardwareVersion;
    CK_VERSION firmwareVersion;
};

// Filled by C_GetTokenInfo; for a slot without a token that call answers CKR_TOKEN_NOT_PRESENT
// instead.
struct CK_TOKEN_INFO {
    CK_UTF8CHAR label[32];
    CK_UTF8CHAR manufacturerID[32];
    CK_UTF8CHAR model[16];
    // CK_CHAR rather than UTF-8, but padded the same way, so a 16-character serial fills the array
    // with no terminator.
    CK_CHAR serialNumber[16];
    // Read with the token flags CKF_RNG to CKF_ERROR_STATE; the PIN status bits among them change
    // as logins fail.
    CK_FLAGS flags;
    // Session limits and counts may hold CK_UNAVAILABLE_INFORMATION instead of a number.
    CK_ULONG ulMaxSessionCount;
    CK_ULONG ulSessionCount;
    CK_ULONG ulMaxRwSessionCount;
    CK_ULONG ulRwSessionCount;
    // PIN length bounds; a PIN outside them is refused with CKR_PIN_LEN_RANGE.
    CK_ULONG ulMaxPinLen;
    CK_ULONG ulMinPinLen;
    // Memory figures, each of which may also be CK_UNAVAILABLE_INFORMATION.
    CK_ULONG ulTotalPublicMemory;
    CK_ULONG ulFreePublicMemory;
    CK_ULONG ulTotalPrivateMemory;
    CK_ULONG ulFreePrivateMemory;
    CK_VERSION hardwareVersion;
    CK_VERSION firmwareVersion;
    // Sixteen characters of time, meaningful only when CKF_CLOCK_ON_TOKEN is set in flags.
    CK_CHAR utcTime[16];
};

struct CK_SESSION_INFO {
    CK_SLOT_ID slotID;
    // One of the CKS_ values, which combine the read-only or read-write session kind with who is
    // logged in.
    CK_STATE state;
    CK_FLAGS flags;
    // A module-specific code, not a CK_RV, so it is not compared against the CKR_ values.
    CK_ULONG ulDeviceError;
};

struct CK_ATTRIBUTE {
    CK_ATTRIBUTE_TYPE type;
    // With pValue null, C_GetAttributeValue only writes the needed length into ulValueLen; the
    // caller then allocates that many bytes and calls again. For example a 2048-bit modulus first
    // reports 256, then is read into a 256-byte buffer.
    CK_VOID_PTR pValue;
    // In a template, the byte size of the buffer pValue points to; afterwards the size actually
    // written, or CK_UNAVAILABLE_INFORMATION for an attribute that is sensitive or unknown.
    CK_ULONG ulValueLen;
};

struct CK_MECHANISM {
    CK_MECHANISM_TYPE mechanism;
    // Mechanisms without parameters, such as CKM_SHA256_RSA_PKCS, take a null pointer and
    // ulParameterLen 0.
    CK_VOID_PTR pParameter;
    CK_ULONG ulParameterLen;
};

struct CK_MECHANISM_INFO {
    // For RSA mechanisms the bounds count modulus bits, so 2048 means a 256-byte modulus.
    CK_ULONG ulMinKeySize;
    CK_ULONG ulMaxKeySize;
    // Tested against CKF_SIGN and the other capability bits of a mechanism.
    CK_FLAGS flags;
};

using CK_CREATEMUTEX = CK_RV (*)(CK_VOID_PTR_PTR ppMutex);
using CK_DESTROYMUTEX = CK_RV (*)(CK_VOID_PTR pMutex);
using CK_LOCKMUTEX = CK_RV (*)(CK_VOID_PTR pMutex);
using CK_UNLOCKMUTEX = CK_RV (*)(CK_VOID_PTR pMutex);

struct CK_C_INITIALIZE_ARGS {
    // The four mutex callbacks are given either all together or all null; a mix is rejected with
    // CKR_ARGUMENTS_BAD.
    CK_CREATEMUTEX CreateMutex;
    CK_DESTROYMUTEX DestroyMutex;
    CK_LOCKMUTEX LockMutex;
    CK_UNLOCKMUTEX UnlockMutex;
    // Takes CKF_LIBRARY_CANT_CREATE_OS_THREADS and CKF_OS_LOCKING_OK.
    CK_FLAGS flags;
    // Must be null.
    CK_VOID_PTR pReserved;
};

using CK_INFO_PTR = CK_INFO*;
using CK_SLOT_INFO_PTR = CK_SLOT_INFO*;
using CK_TOKEN_INFO_PTR = CK_TOKEN_INFO*;
using CK_SESSION_INFO_PTR = CK_SESSION_INFO*;
using CK_ATTRIBUTE_PTR = CK_ATTRIBUTE*;
using CK_MECHANISM_PTR = CK_MECHANISM*;
using CK_MECHANISM_INFO_PTR = CK_MECHANISM_INFO*;

// ---- Function pointer types, in the order of the function list.

struct CK_FUNCTION_LIST;
using CK_FUNCTION_LIST_PTR = CK_FUNCTION_LIST*;
using CK_FUNCTION_LIST_PTR_PTR = CK_FUNCTION_LIST_PTR*;

using CK_NOTIFY = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_NOTIFICATION event, CK_VOID_PTR pApplication);

using CK_C_Initialize = CK_RV (*)(CK_VOID_PTR pInitArgs);
using CK_C_Finalize = CK_RV (*)(CK_VOID_PTR pReserved);
using CK_C_GetInfo = CK_RV (*)(CK_INFO_PTR pInfo);
using CK_C_GetFunctionList = CK_RV (*)(CK_FUNCTION_LIST_PTR_PTR ppFunctionList);
using CK_C_GetSlotList = CK_RV (*)(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR pSlotList, CK_ULONG_PTR pulCount);
using CK_C_GetSlotInfo = CK_RV (*)(CK_SLOT_ID slotID, CK_SLOT_INFO_PTR pInfo);
using CK_C_GetTokenInfo = CK_RV (*)(CK_SLOT_ID slotID, CK_TOKEN_INFO_PTR pInfo);
using CK_C_GetMechanismList = CK_RV (*)(CK_SLOT_ID slotID, CK_MECHANISM_TYPE_PTR pMechanismList, CK_ULONG_PTR pulCount);
using CK_C_GetMechanismInfo = CK_RV (*)(CK_SLOT_ID slotID, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR pInfo);
using CK_C_InitToken = CK_RV (*)(CK_SLOT_ID slotID, CK_UTF8CHAR_PTR pPin, CK_ULONG ulPinLen, CK_UTF8CHAR_PTR pLabel);
using CK_C_InitPIN = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_UTF8CHAR_PTR pPin, CK_ULONG ulPinLen);
using CK_C_SetPIN = CK_RV (*)(
    CK_SESSION_HANDLE hSession, CK_UTF8CHAR_PTR pOldPin, CK_ULONG ulOldLen, CK_UTF8CHAR_PTR pNewPin, CK_ULONG ulNewLen);
using CK_C_OpenSession = CK_RV (*)(
    CK_SLOT_ID slotID, CK_FLAGS flags, CK_VOID_PTR pApplication, CK_NOTIFY Notify, CK_SESSION_HANDLE_PTR phSession);
using CK_C_CloseSession = CK_RV (*)(CK_SESSION_HANDLE hSession);
using CK_C_CloseAllSessions = CK_RV (*)(CK_SLOT_ID slotID);
using CK_C_GetSessionInfo = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_SESSION_INFO_PTR pInfo);
using CK_C_GetOperationState
    = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pOperationState, CK_ULONG_PTR pulOperationStateLen);
using CK_C_SetOperationState = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pOperationState,
    CK_ULONG ulOperationStateLen, CK_OBJECT_HANDLE hEncryptionKey, CK_OBJECT_HANDLE hAuthenticationKey);
using CK_C_Login
    = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, CK_UTF8CHAR_PTR pPin, CK_ULONG ulPinLen);
using CK_C_Logout = CK_RV (*)(CK_SESSION_HANDLE hSession);
using CK_C_CreateObject = CK_RV (*)(
    CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulCount, CK_OBJECT_HANDLE_PTR phObject);
using CK_C_CopyObject = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE_PTR pTemplate,
    CK_ULONG ulCount, CK_OBJECT_HANDLE_PTR phNewObject);
using CK_C_DestroyObject = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject);
using CK_C_GetObjectSize = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG_PTR pulSize);
using CK_C_GetAttributeValue
    = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulCount);
using CK_C_SetAttributeValue
    = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulCount);
using CK_C_FindObjectsInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulCount);
using CK_C_FindObjects = CK_RV (*)(
    CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE_PTR phObject, CK_ULONG ulMaxObjectCount, CK_ULONG_PTR pulObjectCount);
using CK_C_FindObjectsFinal = CK_RV (*)(CK_SESSION_HANDLE hSession);
using CK_C_EncryptInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey);
using CK_C_Encrypt = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen,
    CK_BYTE_PTR pEncryptedData, CK_ULONG_PTR pulEncryptedDataLen);
using CK_C_EncryptUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen,
    CK_BYTE_PTR pEncryptedPart, CK_ULONG_PTR pulEncryptedPartLen);
using CK_C_EncryptFinal
    = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pLastEncryptedPart, CK_ULONG_PTR pulLastEncryptedPartLen);
using CK_C_DecryptInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey);
using CK_C_Decrypt = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pEncryptedData, CK_ULONG ulEncryptedDataLen,
    CK_BYTE_PTR pData, CK_ULONG_PTR pulDataLen);
using CK_C_DecryptUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pEncryptedPart,
    CK_ULONG ulEncryptedPartLen, CK_BYTE_PTR pPart, CK_ULONG_PTR pulPartLen);
using CK_C_DecryptFinal = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pLastPart, CK_ULONG_PTR pulLastPartLen);
using CK_C_DigestInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism);
using CK_C_Digest = CK_RV (*)(
    CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen, CK_BYTE_PTR pDigest, CK_ULONG_PTR pulDigestLen);
using CK_C_DigestUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen);
using CK_C_DigestKey = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hKey);
using CK_C_DigestFinal = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pDigest, CK_ULONG_PTR pulDigestLen);
using CK_C_SignInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey);
using CK_C_Sign = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen, CK_BYTE_PTR pSignature,
    CK_ULONG_PTR pulSignatureLen);
using CK_C_SignUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen);
using CK_C_SignFinal = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pSignature, CK_ULONG_PTR pulSignatureLen);
using CK_C_SignRecoverInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey);
using CK_C_SignRecover = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen,
    CK_BYTE_PTR pSignature, CK_ULONG_PTR pulSignatureLen);
using CK_C_VerifyInit = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey);
using CK_C_Verify = CK_RV (*)(
    CK_SESSION_HANDLE hSession, CK_BYTE_PTR pData, CK_ULONG ulDataLen, CK_BYTE_PTR pSignature, CK_ULONG ulSignatureLen);
using CK_C_VerifyUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen);
using CK_C_VerifyFinal = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pSignature, CK_ULONG ulSignatureLen);
using CK_C_VerifyRecoverInit
    = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hKey);
using CK_C_VerifyRecover = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pSignature, CK_ULONG ulSignatureLen,
    CK_BYTE_PTR pData, CK_ULONG_PTR pulDataLen);
using CK_C_DigestEncryptUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen,
    CK_BYTE_PTR pEncryptedPart, CK_ULONG_PTR pulEncryptedPartLen);
using CK_C_DecryptDigestUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pEncryptedPart,
    CK_ULONG ulEncryptedPartLen, CK_BYTE_PTR pPart, CK_ULONG_PTR pulPartLen);
using CK_C_SignEncryptUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pPart, CK_ULONG ulPartLen,
    CK_BYTE_PTR pEncryptedPart, CK_ULONG_PTR pulEncryptedPartLen);
using CK_C_DecryptVerifyUpdate = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pEncryptedPart,
    CK_ULONG ulEncryptedPartLen, CK_BYTE_PTR pPart, CK_ULONG_PTR pulPartLen);
using CK_C_GenerateKey = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_ATTRIBUTE_PTR pTemplate,
    CK_ULONG ulCount, CK_OBJECT_HANDLE_PTR phKey);
using CK_C_GenerateKeyPair = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism,
    CK_ATTRIBUTE_PTR pPublicKeyTemplate, CK_ULONG ulPublicKeyAttributeCount, CK_ATTRIBUTE_PTR pPrivateKeyTemplate,
    CK_ULONG ulPrivateKeyAttributeCount, CK_OBJECT_HANDLE_PTR phPublicKey, CK_OBJECT_HANDLE_PTR phPrivateKey);
using CK_C_WrapKey = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hWrappingKey,
    CK_OBJECT_HANDLE hKey, CK_BYTE_PTR pWrappedKey, CK_ULONG_PTR pulWrappedKeyLen);
using CK_C_UnwrapKey = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism,
    CK_OBJECT_HANDLE hUnwrappingKey, CK_BYTE_PTR pWrappedKey, CK_ULONG ulWrappedKeyLen, CK_ATTRIBUTE_PTR pTemplate,
    CK_ULONG ulAttributeCount, CK_OBJECT_HANDLE_PTR phKey);
using CK_C_DeriveKey = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM_PTR pMechanism, CK_OBJECT_HANDLE hBaseKey,
    CK_ATTRIBUTE_PTR pTemplate, CK_ULONG ulAttributeCount, CK_OBJECT_HANDLE_PTR phKey);
using CK_C_SeedRandom = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pSeed, CK_ULONG ulSeedLen);
using CK_C_GenerateRandom = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_BYTE_PTR RandomData, CK_ULONG ulRandomLen);
using CK_C_GetFunctionStatus = CK_RV (*)(CK_SESSION_HANDLE hSession);
using CK_C_CancelFunction = CK_RV (*)(CK_SESSION_HANDLE hSession);
using CK_C_WaitForSlotEvent = CK_RV (*)(CK_FLAGS flags, CK_SLOT_ID_PTR pSlot, CK_VOID_PTR pReserved);

// ---- The function list: a module hands out one table; slot order and count are the ABI.

struct CK_FUNCTION_LIST {
    // The Cryptoki version the table follows; the assertions below fix its shape at the 68 slots
    // of version 2.40.
    CK_VERSION version;
    // Must succeed before other slots except C_GetFunctionList are used; a second call answers
    // CKR_CRYPTOKI_ALREADY_INITIALIZED.
    CK_C_Initialize C_Initialize;
    // pReserved must be null; afterwards only C_Initialize or C_GetFunctionList may be called
    // again.
    CK_C_Finalize C_Finalize;
    CK_C_GetInfo C_GetInfo;
    CK_C_GetFunctionList C_GetFunctionList;
    // Used twice: first with a null list to learn the count, then with an array of that many
    // entries; CKR_BUFFER_TOO_SMALL on the second call means slots appeared in between.
    CK_C_GetSlotList C_GetSlotList;
    CK_C_GetSlotInfo C_GetSlotInfo;
    CK_C_GetTokenInfo C_GetTokenInfo;
    CK_C_GetMechanismList C_GetMechanismList;
    CK_C_GetMechanismInfo C_GetMechanismInfo;
    CK_C_InitToken C_InitToken;
    CK_C_InitPIN C_InitPIN;
    CK_C_SetPIN C_SetPIN;
    // flags must include CKF_SERIAL_SESSION; CKF_RW_SESSION is needed to create or change token
    // objects.
    CK_C_OpenSession C_OpenSession;
    CK_C_CloseSession C_CloseSession;
    CK_C_CloseAllSessions C_CloseAllSessions;
    CK_C_GetSessionInfo C_GetSessionInfo;
    CK_C_GetOperationState C_GetOperationState;
    CK_C_SetOperationState C_SetOperationState;
    // Login state is shared by all sessions of the application on one token, so a second login
    // answers CKR_USER_ALREADY_LOGGED_IN.
    CK_C_Login C_Login;
    CK_C_Logout C_Logout;
    CK_C_CreateObject C_CreateObject;
    CK_C_CopyObject C_CopyObject;
    CK_C_DestroyObject C_DestroyObject;
    CK_C_GetObjectSize C_GetObjectSize;
    CK_C_GetAttributeValue C_GetAttributeValue;
    CK_C_SetAttributeValue C_SetAttributeValue;
    // C_FindObjectsInit, C_FindObjects and C_FindObjectsFinal run in this order; until Final the
    // session refuses a new search with CKR_OPERATION_ACTIVE.
    CK_C_FindObjectsInit C_FindObjectsInit;
    CK_C_FindObjects C_FindObjects;
    CK_C_FindObjectsFinal C_FindObjectsFinal;
    CK_C_EncryptInit C_EncryptInit;
    CK_C_Encrypt C_Encrypt;
    CK_C_EncryptUpdate C_EncryptUpdate;
    CK_C_EncryptFinal C_EncryptFinal;
    CK_C_DecryptInit C_DecryptInit;
    CK_C_Decrypt C_Decrypt;
    CK_C_DecryptUpdate C_DecryptUpdate;
    CK_C_DecryptFinal C_DecryptFinal;
    CK_C_DigestInit C_DigestInit;
    CK_C_Digest C_Digest;
    CK_C_DigestUpdate C_DigestUpdate;
    CK_C_DigestKey C_DigestKey;
    CK_C_DigestFinal C_DigestFinal;
    // C_SignInit starts an operation that C_Sign, or C_SignUpdate followed by C_SignFinal,
    // completes; a C_Sign with a null signature buffer only reports the length and keeps the
    // operation open.
    CK_C_SignInit C_SignInit;
    CK_C_Sign C_Sign;
    CK_C_SignUpdate C_SignUpdate;
    CK_C_SignFinal C_SignFinal;
    CK_C_SignRecoverInit C_SignRecoverInit;
    CK_C_SignRecover C_SignRecover;
    CK_C_VerifyInit C_VerifyInit;
    CK_C_Verify C_Verify;
    CK_C_VerifyUpdate C_VerifyUpdate;
    CK_C_VerifyFinal C_VerifyFinal;
    CK_C_VerifyRecoverInit C_VerifyRecoverInit;
    CK_C_VerifyRecover C_VerifyRecover;
    CK_C_DigestEncryptUpdate C_DigestEncryptUpdate;
    CK_C_DecryptDigestUpdate C_DecryptDigestUpdate;
    CK_C_SignEncryptUpdate C_SignEncryptUpdate;
    CK_C_DecryptVerifyUpdate C_DecryptVerifyUpdate;
    CK_C_GenerateKey C_GenerateKey;
    CK_C_GenerateKeyPair C_GenerateKeyPair;
    CK_C_WrapKey C_WrapKey;
    CK_C_UnwrapKey C_UnwrapKey;
    CK_C_DeriveKey C_DeriveKey;
    CK_C_SeedRandom C_SeedRandom;
    CK_C_GenerateRandom C_GenerateRandom;
    // This slot and C_CancelFunction are legacy; a 2.40 module answers CKR_FUNCTION_NOT_PARALLEL.
    CK_C_GetFunctionStatus C_GetFunctionStatus;
    CK_C_CancelFunction C_CancelFunction;
    // Last slot; the first assertion below measures the distance from C_Initialize to it.
    CK_C_WaitForSlotEvent C_WaitForSlotEvent;
};

KAVO_PKCS11_PACK_END

// Number of function slots of a version 2.40 function list.
inline constexpr std::size_t functionListSlotCount = 68;

// With 8-byte pointers the last slot must sit 67 × 8 = 536 bytes after the first; a slot left out
// or added between them moves that distance by 8 and fails the build.
static_assert(offsetof(CK_FUNCTION_LIST, C_WaitForSlotEvent) - offsetof(CK_FUNCTION_LIST, C_Initialize)
        == (functionListSlotCount - 1) * sizeof(CK_C_Initialize),
    "function list slots out of order or missing");
// Size must equal the offset of the first slot plus 68 slots, so nothing may follow
// C_WaitForSlotEvent. With natural alignment and 8-byte pointers the version is padded to 8 bytes
// and the table totals 8 + 544 = 552 bytes; byte-packed it is 2 + 544 = 546.
static_assert(sizeof(CK_FUNCTION_LIST)
    == offsetof(CK_FUNCTION_LIST, C_Initialize) + functionListSlotCount * sizeof(CK_C_Initialize));
// A packed build with 8-byte longs fails here instead of misreading every CK_ULONG field the
// module writes.
static_assert(!platform::pkcs11BytePacked || sizeof(CK_ULONG) == 4, "Windows modules use a 32-bit CK_ULONG");
// With a 4-byte CK_ULONG and 8-byte pointers: CK_ATTRIBUTE is 4 + 8 + 4 = 16 rather than the
// padded 24; CK_C_INITIALIZE_ARGS 40 + 4 = 44; CK_INFO 4 + 64 + 4 = 72; CK_TOKEN_INFO 96 + 44 + 4
// + 16 = 160, where 96 is the four text fields and 16 the clock. Checked only when
// platform::pkcs11BytePacked is set.
static_assert(!platform::pkcs11BytePacked
        || (offsetof(CK_FUNCTION_LIST, C_Initialize) == sizeof(CK_VERSION)
            && sizeof(CK_ATTRIBUTE) == 2 * sizeof(CK_ULONG) + sizeof(CK_VOID_PTR)
            // A mechanism without parameter still reads right when padded (its padding is zero in practice):
            // only this check sees it.
            && sizeof(CK_MECHANISM) == 2 * sizeof(CK_ULONG) + sizeof(CK_VOID_PTR)
            && sizeof(CK_C_INITIALIZE_ARGS) == 5 * sizeof(CK_VOID_PTR) + sizeof(CK_FLAGS)
            && sizeof(CK_INFO) == 2 * sizeof(CK_VERSION) + 64 + sizeof(CK_FLAGS)
            && sizeof(CK_TOKEN_INFO) == 96 + 11 * sizeof(CK_ULONG) + 2 * sizeof(CK_VERSION) + 16),
    "Cryptoki structures must be byte-packed on this platform");

// ---- Return values.

inline constexpr CK_RV CKR_OK = 0x000;
inline constexpr CK_RV CKR_CANCEL = 0x001;
inline constexpr CK_RV CKR_HOST_MEMORY = 0x002;
inline constexpr CK_RV CKR_SLOT_ID_INVALID = 0x003;
inline constexpr CK_RV CKR_GENERAL_ERROR = 0x005;
inline constexpr CK_RV CKR_FUNCTION_FAILED = 0x006;
inline constexpr CK_RV CKR_ARGUMENTS_BAD = 0x007;
// The answer of a non-blocking C_WaitForSlotEvent when no slot has changed.
inline constexpr CK_RV CKR_NO_EVENT = 0x008;
// Given when CKF_LIBRARY_CANT_CREATE_OS_THREADS is set but the module needs threads of its own.
inline constexpr CK_RV CKR_NEED_TO_CREATE_THREADS = 0x009;
// C_Initialize cannot provide the locking asked for through CKF_OS_LOCKING_OK or the mutex
// callbacks.
inline constexpr CK_RV CKR_CANT_LOCK = 0x00A;
inline constexpr CK_RV CKR_ATTRIBUTE_READ_ONLY = 0x010;
// Given for a component such as CKA_PRIVATE_EXPONENT; the other attributes of the same template
// are still filled in, so each ulValueLen must be checked.
inline constexpr CK_RV CKR_ATTRIBUTE_SENSITIVE = 0x011;
inline constexpr CK_RV CKR_ATTRIBUTE_TYPE_INVALID = 0x012;
inline constexpr CK_RV CKR_ATTRIBUTE_VALUE_INVALID = 0x013;
inline constexpr CK_RV CKR_ACTION_PROHIBITED = 0x01B;
inline constexpr CK_RV CKR_DATA_INVALID = 0x020;
inline constexpr CK_RV CKR_DATA_LEN_RANGE = 0x021;
inline constexpr CK_RV CKR_DEVICE_ERROR = 0x030;
inline constexpr CK_RV CKR_DEVICE_MEMORY = 0x031;
// The token left during the call; its sessions are lost with it.
inline constexpr CK_RV CKR_DEVICE_REMOVED = 0x032;
inline constexpr CK_RV CKR_FUNCTION_CANCELED = 0x050;
inline constexpr CK_RV CKR_FUNCTION_NOT_PARALLEL = 0x051;
// callLibrary returns this too, without calling anything, for an empty slot of the function list,
// so a caller sees the same code in both cases.
inline constexpr CK_RV CKR_FUNCTION_NOT_SUPPORTED = 0x054;
inline constexpr CK_RV CKR_KEY_HANDLE_INVALID = 0x060;
inline constexpr CK_RV CKR_KEY_TYPE_INCONSISTENT = 0x063;
inline constexpr CK_RV CKR_KEY_FUNCTION_NOT_PERMITTED = 0x068;
inline constexpr CK_RV CKR_MECHANISM_INVALID = 0x070;
inline constexpr CK_RV CKR_MECHANISM_PARAM_INVALID = 0x071;
inline constexpr CK_RV CKR_OBJECT_HANDLE_INVALID = 0x082;
inline constexpr CK_RV CKR_OPERATION_ACTIVE = 0x090;
inline constexpr CK_RV CKR_OPERATION_NOT_INITIALIZED = 0x091;
// Each such answer may lower the remaining tries, shown by CKF_USER_PIN_COUNT_LOW and
// CKF_USER_PIN_FINAL_TRY, until CKR_PIN_LOCKED.
inline constexpr CK_RV CKR_PIN_INCORRECT = 0x0A0;
inline constexpr CK_RV CKR_PIN_INVALID = 0x0A1;
inline constexpr CK_RV CKR_PIN_LEN_RANGE = 0x0A2;
inline constexpr CK_RV CKR_PIN_EXPIRED = 0x0A3;
inline constexpr CK_RV CKR_PIN_LOCKED = 0x0A4;
inline constexpr CK_RV CKR_SESSION_CLOSED = 0x0B0;
inline constexpr CK_RV CKR_SESSION_COUNT = 0x0B1;
inline constexpr CK_RV CKR_SESSION_HANDLE_INVALID = 0x0B3;
// C_OpenSession without CKF_SERIAL_SESSION.
inline constexpr CK_RV CKR_SESSION_PARALLEL_NOT_SUPPORTED = 0x0B4;
// A write in a session opened without CKF_RW_SESSION.
inline constexpr CK_RV CKR_SESSION_READ_ONLY = 0x0B5;
inline constexpr CK_RV CKR_SESSION_EXISTS = 0x0B6;
// An SO login is refused while any read-only session is open.
inline constexpr CK_RV CKR_SESSION_READ_ONLY_EXISTS = 0x0B7;
inline constexpr CK_RV CKR_SESSION_READ_WRITE_SO_EXISTS = 0x0B8;
inline constexpr CK_RV CKR_SIGNATURE_INVALID = 0x0C0;
inline constexpr CK_RV CKR_SIGNATURE_LEN_RANGE = 0x0C1;
inline constexpr CK_RV CKR_TEMPLATE_INCOMPLETE = 0x0D0;
inline constexpr CK_RV CKR_TEMPLATE_INCONSISTENT = 0x0D1;
inline constexpr CK_RV CKR_TOKEN_NOT_PRESENT = 0x0E0;
inline constexpr CK_RV CKR_TOKEN_NOT_RECOGNIZED = 0x0E1;
inline constexpr CK_RV CKR_TOKEN_WRITE_PROTECTED = 0x0E2;
inline constexpr CK_RV CKR_USER_ALREADY_LOGGED_IN = 0x100;
inline constexpr CK_RV CKR_USER_NOT_LOGGED_IN = 0x101;
inline constexpr CK_RV CKR_USER_PIN_NOT_INITIALIZED = 0x102;
inline constexpr CK_RV CKR_USER_TYPE_INVALID = 0x103;
inline constexpr CK_RV CKR_USER_ANOTHER_ALREADY_LOGGED_IN = 0x104;
inline constexpr CK_RV CKR_USER_TOO_MANY_TYPES = 0x105;
// The needed length is still written, so the caller can resize to it and repeat the call.
inline constexpr CK_RV CKR_BUFFER_TOO_SMALL = 0x150;
// Any call other than C_Initialize or C_GetFunctionList before initialisation, or after
// C_Finalize.
inline constexpr CK_RV CKR_CRYPTOKI_NOT_INITIALIZED = 0x190;
inline constexpr CK_RV CKR_CRYPTOKI_ALREADY_INITIALIZED = 0x191;
inline constexpr CK_RV CKR_FUNCTION_REJECTED = 0x200;
// Codes from here up are module-specific. As a std::int32_t, such as Exception's code, they read
// negative: 0x80000000 becomes -2147483648, while Exception::log's hex part prints it as
// 0x80000000.
inline constexpr CK_RV CKR_VENDOR_DEFINED = 0x80000000UL;

// ---- Flags: CK_INFO has none defined; slot, token, session and C_Initialize argument flags follow.

inline constexpr CK_FLAGS CKF_TOKEN_PRESENT = 0x00000001;
inline constexpr CK_FLAGS CKF_REMOVABLE_DEVICE = 0x00000002;
inline constexpr CK_FLAGS CKF_HW_SLOT = 0x00000004;

// Token flags reuse the slot flags' bit values: 0x1 is CKF_TOKEN_PRESENT in CK_SLOT_INFO::flags
// but CKF_RNG in CK_TOKEN_INFO::flags, so a bit test means something only against the right field.
inline constexpr CK_FLAGS CKF_RNG = 0x00000001;
inline constexpr CK_FLAGS CKF_WRITE_PROTECTED = 0x00000002;
// Private objects stay hidden until C_Login as CKU_USER.
inline constexpr CK_FLAGS CKF_LOGIN_REQUIRED = 0x00000004;
inline constexpr CK_FLAGS CKF_USER_PIN_INITIALIZED = 0x00000008;
inline constexpr CK_FLAGS CKF_RESTORE_KEY_NOT_NEEDED = 0x00000020;
inline constexpr CK_FLAGS CKF_CLOCK_ON_TOKEN = 0x00000040;
// The PIN is entered on the reader itself; C_Login is then called with a null PIN and length 0.
inline constexpr CK_FLAGS CKF_PROTECTED_AUTHENTICATION_PATH = 0x00000100;
inline constexpr CK_FLAGS CKF_DUAL_CRYPTO_OPERATIONS = 0x00000200;
inline constexpr CK_FLAGS CKF_TOKEN_INITIALIZED = 0x00000400;
inline constexpr CK_FLAGS CKF_SECONDARY_AUTHENTICATION = 0x00000800;
// The PIN status bits reflect failed tries: count low, then final try, then locked.
inline constexpr CK_FLAGS CKF_USER_PIN_COUNT_LOW = 0x00010000;
inline constexpr CK_FLAGS CKF_USER_PIN_FINAL_TRY = 0x00020000;
inline constexpr CK_FLAGS CKF_USER_PIN_LOCKED = 0x00040000;
inline constexpr CK_FLAGS CKF_USER_PIN_TO_BE_CHANGED = 0x00080000;
inline constexpr CK_FLAGS CKF_SO_PIN_COUNT_LOW = 0x00100000;
inline constexpr CK_FLAGS CKF_SO_PIN_FINAL_TRY = 0x00200000;
inline constexpr CK_FLAGS CKF_SO_PIN_LOCKED = 0x00400000;
inline constexpr CK_FLAGS CKF_SO_PIN_TO_BE_CHANGED = 0x00800000;
// The token has failed and answers no further requests.
inline constexpr CK_FLAGS CKF_ERROR_STATE = 0x01000000;

// CK_MECHANISM_INFO flags.
inline constexpr CK_FLAGS CKF_SIGN = 0x00000800;

// Session flags for C_OpenSession; 0x2 also means CKF_REMOVABLE_DEVICE and CKF_WRITE_PROTECTED in
// the other flag fields.
inline constexpr CK_FLAGS CKF_RW_SESSION = 0x00000002;
inline constexpr CK_FLAGS CKF_SERIAL_SESSION = 0x00000004;

// Flags of CK_C_INITIALIZE_ARGS.
inline constexpr CK_FLAGS CKF_LIBRARY_CANT_CREATE_OS_THREADS = 0x00000001;
inline constexpr CK_FLAGS CKF_OS_LOCKING_OK = 0x00000002;

// ---- Attribute types.

inline constexpr CK_ATTRIBUTE_TYPE CKA_CLASS = 0x000;
// A CK_BBOOL: CK_TRUE for objects stored on the token, CK_FALSE for session objects that end with
// their session.
inline constexpr CK_ATTRIBUTE_TYPE CKA_TOKEN = 0x001;
// Objects with CK_TRUE are visible only after login.
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIVATE = 0x002;
inline constexpr CK_ATTRIBUTE_TYPE CKA_LABEL = 0x003;
inline constexpr CK_ATTRIBUTE_TYPE CKA_APPLICATION = 0x010;
// For an X.509 certificate, its DER encoding, read with the two-call length pattern.
inline constexpr CK_ATTRIBUTE_TYPE CKA_VALUE = 0x011;
inline constexpr CK_ATTRIBUTE_TYPE CKA_OBJECT_ID = 0x012;
inline constexpr CK_ATTRIBUTE_TYPE CKA_CERTIFICATE_TYPE = 0x080;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ISSUER = 0x081;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SERIAL_NUMBER = 0x082;
inline constexpr CK_ATTRIBUTE_TYPE CKA_TRUSTED = 0x086;
inline constexpr CK_ATTRIBUTE_TYPE CKA_CERTIFICATE_CATEGORY = 0x087;
inline constexpr CK_ATTRIBUTE_TYPE CKA_KEY_TYPE = 0x100;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SUBJECT = 0x101;
// A byte string shared by a certificate and its key pair, so putting it in a search template finds
// the matching objects.
inline constexpr CK_ATTRIBUTE_TYPE CKA_ID = 0x102;
// A sensitive key's secret components cannot be read out.
inline constexpr CK_ATTRIBUTE_TYPE CKA_SENSITIVE = 0x103;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ENCRYPT = 0x104;
inline constexpr CK_ATTRIBUTE_TYPE CKA_DECRYPT = 0x105;
inline constexpr CK_ATTRIBUTE_TYPE CKA_WRAP = 0x106;
inline constexpr CK_ATTRIBUTE_TYPE CKA_UNWRAP = 0x107;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SIGN = 0x108;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SIGN_RECOVER = 0x109;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VERIFY = 0x10A;
// Modulus bytes, most significant first; CKA_MODULUS_BITS gives the same size as a CK_ULONG count
// of bits.
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODULUS = 0x120;
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODULUS_BITS = 0x121;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PUBLIC_EXPONENT = 0x122;
// This and the following components up to CKA_COEFFICIENT belong to private keys and are normally
// refused with CKR_ATTRIBUTE_SENSITIVE.
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIVATE_EXPONENT = 0x123;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME_1 = 0x124;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME_2 = 0x125;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXPONENT_1 = 0x126;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXPONENT_2 = 0x127;
inline constexpr CK_ATTRIBUTE_TYPE CKA_COEFFICIENT = 0x128;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXTRACTABLE = 0x162;
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODIFIABLE = 0x170;

// ---- Object classes, certificate and key types.

inline constexpr CK_OBJECT_CLASS CKO_DATA = 0;
inline constexpr CK_OBJECT_CLASS CKO_CERTIFICATE = 1;
inline constexpr CK_OBJECT_CLASS CKO_PUBLIC_KEY = 2;
inline constexpr CK_OBJECT_CLASS CKO_PRIVATE_KEY = 3;
inline constexpr CK_OBJECT_CLASS CKO_SECRET_KEY = 4;

// Zero is also CKO_DATA and CKK_RSA: a value's meaning follows from the attribute it came with.
inline constexpr CK_CERTIFICATE_TYPE CKC_X_509 = 0;
inline constexpr CK_KEY_TYPE CKK_RSA = 0;

// ---- Users and session states.

inline constexpr CK_USER_TYPE CKU_SO = 0;
// The ordinary login; CKU_SO is for token administration.
inline constexpr CK_USER_TYPE CKU_USER = 1;
// A login repeated right after an operation's Init, for keys that require authentication on every
// use.
inline constexpr CK_USER_TYPE CKU_CONTEXT_SPECIFIC = 2;

// There is no read-only SO state: the SO can log in only while all sessions are read-write.
inline constexpr CK_STATE CKS_RO_PUBLIC_SESSION = 0;
inline constexpr CK_STATE CKS_RO_USER_FUNCTIONS = 1;
inline constexpr CK_STATE CKS_RW_PUBLIC_SESSION = 2;
inline constexpr CK_STATE CKS_RW_USER_FUNCTIONS = 3;
inline constexpr CK_STATE CKS_RW_SO_FUNCTIONS = 4;

// ---- Mechanisms.

inline constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS_KEY_PAIR_GEN = 0x0000;
// Signs the input as given, so the caller supplies a complete DigestInfo; with a 2048-bit key at
// most 256 − 11 = 245 bytes are accepted, longer input answers CKR_DATA_LEN_RANGE.
inline constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS = 0x0001;
// The module hashes the whole input itself, so data of any length can be signed, also in parts
// through C_SignUpdate.
inline constexpr CK_MECHANISM_TYPE CKM_SHA1_RSA_PKCS = 0x0006;
inline constexpr CK_MECHANISM_TYPE CKM_SHA256_RSA_PKCS = 0x0040;
// A plain digest through C_DigestInit and C_Digest, giving 32 bytes.
inline constexpr CK_MECHANISM_TYPE CKM_SHA256 = 0x0250;

} // namespace crypto::pkcs11

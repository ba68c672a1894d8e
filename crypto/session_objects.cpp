// The objects of the card the session works on: its certificates, its data objects and its signature key.

#include "crypto/exception.h"
#include "crypto/return_values.h"
#include "crypto/session.h"
#include "crypto/signing_mechanism.h"
#include "log/logger.h"

#include <algorithm>
#include <array>

namespace crypto {

using namespace pkcs11;

namespace {

const char* certificateLabel(CertificateKind kind)
{
    // The label must equal the token's CKA_LABEL byte for byte.
    switch (kind) {
    case CertificateKind::Signature: return "Certificat de Signature CPS";
    case CertificateKind::Authentication: return "Certificat d'Authentification CPS";
    }
    // Reached only for a value outside the enum: an empty label.
    return "";
}

// A template entry pointing at a value that outlives the search.
template <typename T>
CK_ATTRIBUTE attribute(CK_ATTRIBUTE_TYPE type, T& value)
{
    // The entry stores the variable's address, so it must stay alive until the library call using
    // the template returns.
    return {type, &value, sizeof value};
}

CK_ATTRIBUTE labelAttribute(std::string& label)
{
    // The label goes without a terminating NUL; its length alone bounds it.
    return {CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())};
}

} // namespace

CK_RV Session::startSearch(std::span<CK_ATTRIBUTE> search)
{
    const auto start = [&] {
        return call("C_FindObjectsInit", &CK_FUNCTION_LIST::C_FindObjectsInit, handle_, search.data(),
                    static_cast<CK_ULONG>(search.size()));
    };
    // Only CKR_OPERATION_ACTIVE triggers the retry; any other result, success or not, is returned
    // as is.
    const CK_RV rv = start();
    if (rv != CKR_OPERATION_ACTIVE)
        return rv;
    // Its own result is ignored: the second start's answer decides.
    call("C_FindObjectsFinal", &CK_FUNCTION_LIST::C_FindObjectsFinal, handle_);
    return start();
}

CK_RV Session::findObjects(std::span<CK_ATTRIBUTE> search, std::vector<CK_OBJECT_HANDLE>& found, CK_ULONG room)
{
    checkReturnValue(startSearch(search));
    // Prefilled with CK_INVALID_HANDLE so that slots the library leaves unwritten are dropped by
    // the erase below.
    std::vector<CK_OBJECT_HANDLE> handles(room, CK_INVALID_HANDLE);
    CK_ULONG count = 0;
    const CK_RV rv = call("C_FindObjects", &CK_FUNCTION_LIST::C_FindObjects, handle_, handles.data(), room, &count);
    // Ended before rv is checked, so a failed C_FindObjects still closes the search and the next
    // one can start.
    const CK_RV finished = call("C_FindObjectsFinal", &CK_FUNCTION_LIST::C_FindObjectsFinal, handle_);
    checkReturnValue(rv);
    // Example: room 2, count 1 keeps one handle; a count above room is capped.
    handles.resize(std::min<CK_ULONG>(count, room));
    std::erase(handles, CK_INVALID_HANDLE);
    found = std::move(handles);
    // Not checked here; sign uses it as the exception's code when no key is found.
    return finished;
}

Bytes Session::objectValue(CK_OBJECT_HANDLE object)
{
    // Two-call form: a null pValue asks only for the length.
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    checkReturnValue(call("C_GetAttributeValue", &CK_FUNCTION_LIST::C_GetAttributeValue, handle_, object, &value,
                          CK_ULONG{1}));
    if (value.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return {};
    Bytes bytes(value.ulValueLen);
    value.pValue = bytes.data();
    checkReturnValue(call("C_GetAttributeValue", &CK_FUNCTION_LIST::C_GetAttributeValue, handle_, object, &value,
                          CK_ULONG{1}));
    // Shrunk to the length the second call actually wrote.
    bytes.resize(std::min<std::size_t>(value.ulValueLen, bytes.size()));
    return bytes;
}

Bytes Session::getCertificate(CertificateKind kind)
{
    CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    std::string label = certificateLabel(kind);
    std::array search{attribute(CKA_CLASS, objectClass), labelAttribute(label)};
    std::vector<CK_OBJECT_HANDLE> found;
    // Room 2 but only the first handle is used; a search that cannot start or go on throws.
    findObjects(search, found, 2);
    return found.empty() ? Bytes() : objectValue(found.front());
}

DataObjects Session::findDataObjects(const DataObjectQuery& query)
{
    CK_OBJECT_CLASS objectClass = query.objectClass;
    // The template needs a CK_BBOOL-sized value, not a bool.
    CK_BBOOL isPrivate = query.isPrivate ? CK_TRUE : CK_FALSE;
    CK_BBOOL onToken = CK_TRUE;
    // A mutable copy, since the template entry points at the label's bytes.
    std::string label = query.label;
    std::array search{attribute(CKA_CLASS, objectClass), attribute(CKA_PRIVATE, isPrivate),
                      attribute(CKA_TOKEN, onToken), labelAttribute(label)};
    // Unlike findObjects, failures are returned in the variant rather than thrown.
    const CK_RV started = startSearch(search);
    if (started != CKR_OK)
        return started;

    std::vector<Bytes> values;
    CK_RV failed = CKR_OK;
    // One object per C_FindObjects call, each value read while the search is still active; a count
    // of 0 ends the list.
    for (;;) {
        CK_OBJECT_HANDLE object = CK_INVALID_HANDLE;
        CK_ULONG count = 0;
        failed = call("C_FindObjects", &CK_FUNCTION_LIST::C_FindObjects, handle_, &object, CK_ULONG{1}, &count);
        if (failed != CKR_OK || count == 0)
            break;
        if (object == CK_INVALID_HANDLE)
            continue;
        // A single read into a fixed 1024-byte buffer instead of asking for the length first.
        Bytes value(kDataObjectCapacity);
        CK_ATTRIBUTE read{CKA_VALUE, value.data(), static_cast<CK_ULONG>(value.size())};
        failed = call("C_GetAttributeValue", &CK_FUNCTION_LIST::C_GetAttributeValue, handle_, object, &read,
                      CK_ULONG{1});
        // An object larger than the buffer ends the list; the objects before it are answered.
        if (failed == CKR_BUFFER_TOO_SMALL || (failed == CKR_OK && read.ulValueLen > value.size())) {
            // Example: values of 100 and 2000 bytes answer only the 100-byte one, with no error.
            failed = CKR_OK;
            break;
        }
        if (failed != CKR_OK)
            break;
        value.resize(read.ulValueLen);
        values.push_back(std::move(value));
    }
    // Always ends the search, whatever the loop's outcome; its result is ignored.
    call("C_FindObjectsFinal", &CK_FUNCTION_LIST::C_FindObjectsFinal, handle_);
    // A token that fails in the middle has not said what it holds: its error, not a shorter list.
    if (failed != CKR_OK)
        return failed;
    return values;
}

bool Session::signsWith(CK_MECHANISM_TYPE mechanism)
{
    CK_MECHANISM_INFO info{};
    // Asked of slot_, so openSession must have run first.
    const CK_RV rv = call("C_GetMechanismInfo", &CK_FUNCTION_LIST::C_GetMechanismInfo, slot_, mechanism, &info);
    // A mechanism the token does not know is a plain no, not an error.
    if (rv == CKR_MECHANISM_INVALID)
        return false;
    checkReturnValue(rv);
    return (info.flags & CKF_SIGN) != 0;
}

std::optional<std::vector<CK_MECHANISM_TYPE>> Session::signingMechanisms()
{
    CK_ULONG count = 0;
    // nullopt means the list could not be read; an empty vector means the token offers neither
    // mechanism, which signingMechanism turns into an exception.
    if (call("C_GetMechanismList", &CK_FUNCTION_LIST::C_GetMechanismList, slot_, nullptr, &count) != CKR_OK)
        return std::nullopt;
    std::vector<CK_MECHANISM_TYPE> listed(count);
    if (count > 0 &&
        call("C_GetMechanismList", &CK_FUNCTION_LIST::C_GetMechanismList, slot_, listed.data(), &count) != CKR_OK)
        return std::nullopt;
    // The second call may report fewer mechanisms than the first.
    listed.resize(std::min<std::size_t>(count, listed.size()));
    std::vector<CK_MECHANISM_TYPE> signing;
    // Kept in the token's order; the preference between the two is applied by
    // chooseSigningMechanism.
    for (const CK_MECHANISM_TYPE mechanism : listed)
        if ((mechanism == CKM_SHA256_RSA_PKCS || mechanism == CKM_RSA_PKCS) && signsWith(mechanism))
            signing.push_back(mechanism);
    return signing;
}

CK_MECHANISM_TYPE Session::signingMechanism()
{
    // Chosen once per session; closeSession resets it.
    if (mechanism_)
        return *mechanism_;
    const auto offered = signingMechanisms();
    if (!offered) {
        // A library that cannot list its mechanisms is asked for the one it is expected to have.
        mechanism_ = CKM_SHA256_RSA_PKCS;
    } else if (const auto chosen = chooseSigningMechanism(*offered)) {
        mechanism_ = *chosen;
    } else {
        throw Exception(kNoSigningMechanism, static_cast<std::int32_t>(CKR_MECHANISM_INVALID));
    }
    logger::info("Mécanisme de signature : {}", mechanismName(*mechanism_));
    return *mechanism_;
}

Bytes Session::sign(std::span<const unsigned char> data, std::size_t capacity)
{
    CK_OBJECT_CLASS objectClass = CKO_PRIVATE_KEY;
    CK_BBOOL yes = CK_TRUE;
    std::string label = "CPS_PRIV_SIG";
    std::array search{attribute(CKA_CLASS, objectClass), attribute(CKA_TOKEN, yes), attribute(CKA_PRIVATE, yes),
                      labelAttribute(label)};
    std::vector<CK_OBJECT_HANDLE> keys;
    // The search's end result becomes the exception's code when no key is found.
    const CK_RV finalRv = findObjects(search, keys, 2);
    if (keys.empty())
        throw Exception("Signature impossible : aucune clé trouvée.", static_cast<std::int32_t>(finalRv));

    const CK_MECHANISM_TYPE mechanism = signingMechanism();
    CK_MECHANISM how{mechanism, nullptr, 0};
    checkReturnValue(call("C_SignInit", &CK_FUNCTION_LIST::C_SignInit, handle_, &how, keys.front()));
    Bytes input = signatureInput(mechanism, data);
    // Example: a 2048-bit key gives 256 bytes, cut down from the 512-byte default; a larger
    // signature fails in C_Sign and throws.
    Bytes signature(capacity);
    CK_ULONG length = static_cast<CK_ULONG>(signature.size());
    checkReturnValue(call("C_Sign", &CK_FUNCTION_LIST::C_Sign, handle_, input.data(),
                          static_cast<CK_ULONG>(input.size()), signature.data(), &length));
    signature.resize(std::min<std::size_t>(length, signature.size()));
    return signature;
}

} // namespace crypto

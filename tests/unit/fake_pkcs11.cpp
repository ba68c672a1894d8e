/*
 * Stands in for a single-slot PKCS#11 token behind a Cryptoki function list, so card code can run
 * without a reader. The FakeCard constructor registers itself as the file-wide active card, fills
 * four objects and a 256-byte signature, and points each function-list entry at a static member of
 * FakeCardFunctions. Each entry records its name in calls, then reads and changes the active
 * card's shared state: initialised flag, open sessions, login, the current search, the signing
 * operation and tries left. Quirk fields change some answers, takeOut and putBack model removing
 * the card, and loader hands out the loader that counts library loads.
 */
#include "tests/unit/fake_pkcs11.h"

#include "sslpp/src/x509_certificate.h"
#include "tests/support/expected_file.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

namespace testing_support {

using namespace crypto::pkcs11;

namespace {

// The card every function-list entry acts on: set by the constructor and cleared by the
// destructor, so the entries need a FakeCard alive.
FakeCard* active = nullptr;

constexpr CK_MECHANISM_TYPE kMd5RsaPkcs = 0x0005;

// A Cryptoki text field: the text padded with blanks (or NULs), without terminator.
template <std::size_t N>
void blankPadded(CK_UTF8CHAR (&field)[N], const std::string& text, bool nulPadded = false)
{
    // Every byte is padded first, so whatever the text does not cover stays padding; a text longer
    // than N keeps only its first N bytes.
    std::memset(field, nulPadded ? 0 : ' ', N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Whether one template entry holds exactly these bytes.
bool holds(const CK_ATTRIBUTE& entry, const void* value, std::size_t size)
{
    // A zero size matches without reading pValue.
    return entry.ulValueLen == size && (size == 0 || std::memcmp(entry.pValue, value, size) == 0);
}

// Every search entry must hold exactly the object's value, so an empty search matches every
// object. An attribute other than class, label, private or token makes the object fail to match.
bool matches(const FakeObject& object, std::span<const CK_ATTRIBUTE> search)
{
    return std::all_of(search.begin(), search.end(), [&](const CK_ATTRIBUTE& entry) {
        // Made a one-byte CK_BBOOL so it compares byte for byte with the template's value.
        const CK_BBOOL isPrivate = object.isPrivate ? CK_TRUE : CK_FALSE;
        switch (entry.type) {
        case CKA_CLASS:
            return holds(entry, &object.objectClass, sizeof object.objectClass);
        case CKA_LABEL:
            return holds(entry, object.label.data(), object.label.size());
        case CKA_PRIVATE:
            return holds(entry, &isPrivate, sizeof isPrivate);
        case CKA_TOKEN:
            // Every fake object is a token object, so only a CK_TRUE search value matches.
            return holds(entry, &CK_TRUE, sizeof CK_TRUE);
        default:
            return false;
        }
    });
}

// Copies a value into a template entry the way Cryptoki does: the length alone without a buffer, an
// unavailable length and CKR_BUFFER_TOO_SMALL when the buffer is short.
CK_RV copyOut(CK_ATTRIBUTE& entry, std::span<const unsigned char> value)
{
    if (!entry.pValue) {
        entry.ulValueLen = static_cast<CK_ULONG>(value.size());
        return CKR_OK;
    }
    // E.g. a 256-byte value with ulValueLen 128: nothing is copied, and the length becomes
    // unavailable.
    if (entry.ulValueLen < value.size()) {
        entry.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(value.begin(), value.end(), static_cast<unsigned char*>(entry.pValue));
    entry.ulValueLen = static_cast<CK_ULONG>(value.size());
    return CKR_OK;
}

} // namespace

// The function list's entries, each on the fake alive.
struct FakeCardFunctions {
    // Every entry starts here, so calls lists function names in call order, including calls that
    // then fail.
    static FakeCard& card(const char* name)
    {
        active->calls.emplace_back(name);
        return *active;
    }

    static bool hasSession(const FakeCard& fake, CK_SESSION_HANDLE session)
    {
        return std::find(fake.sessions_.begin(), fake.sessions_.end(), session) != fake.sessions_.end();
    }

    // A session the token knows answers CKR_OK; one of a card taken out CKR_DEVICE_REMOVED while the reader
    // is empty, then CKR_SESSION_HANDLE_INVALID.
    static CK_RV sessionState(const FakeCard& fake, CK_SESSION_HANDLE session)
    {
        // CKR_OK is 0, so callers write "if (const CK_RV rv = sessionState(...))" and return only
        // on an error.
        if (hasSession(fake, session))
            return CKR_OK;
        const bool ofTheCardTakenOut =
            std::find(fake.removedSessions_.begin(), fake.removedSessions_.end(), session) != fake.removedSessions_.end();
        // A session taken out with the card answers CKR_DEVICE_REMOVED until putBack, then
        // CKR_SESSION_HANDLE_INVALID like an unknown handle.
        return ofTheCardTakenOut && !fake.cardIn_ ? CKR_DEVICE_REMOVED : CKR_SESSION_HANDLE_INVALID;
    }

    static const FakeObject* visibleObject(const FakeCard& fake, CK_OBJECT_HANDLE handle)
    {
        // Handles are 1-based positions in objects: handle 1 is objects[0], and 0 or anything past
        // the end is unknown. A private object is hidden until login, answering as if it did not
        // exist.
        if (handle == CK_INVALID_HANDLE || handle > fake.objects.size())
            return nullptr;
        const FakeObject& object = fake.objects[handle - 1];
        return object.isPrivate && !fake.loggedIn_ ? nullptr : &object;
    }

    static CK_RV initialize(CK_VOID_PTR)
    {
        FakeCard& fake = card("C_Initialize");
        // Once the loader has flagged a reload while initialised, every C_Initialize fails;
        // nothing here clears that flag.
        if (fake.reloadedWhileInitialised_)
            return CKR_GENERAL_ERROR;
        // A second C_Initialize without C_Finalize is refused until finalize clears the flag.
        if (fake.initialized_)
            return CKR_CRYPTOKI_ALREADY_INITIALIZED;
        fake.initialized_ = true;
        return CKR_OK;
    }

    static CK_RV finalize(CK_VOID_PTR)
    {
        FakeCard& fake = card("C_Finalize");
        // Open sessions and login end with finalisation; removedSessions_ is kept.
        fake.initialized_ = false;
        fake.sessions_.clear();
        fake.loggedIn_ = false;
        return CKR_OK;
    }

    static CK_RV getInfo(CK_INFO_PTR info)
    {
        card("C_GetInfo");
        *info = CK_INFO{};
        info->cryptokiVersion = {2, 40};
        blankPadded(info->manufacturerID, "Kavo tests");
        blankPadded(info->libraryDescription, "Carte fictive");
        info->libraryVersion = {5, 7};
        return CKR_OK;
    }

    static CK_RV getSlotList(CK_BBOOL, CK_SLOT_ID_PTR slots, CK_ULONG_PTR count)
    {
        card("C_GetSlotList");
        // One slot is always listed, card present or not. A null buffer asks for the count; a
        // zero-sized buffer gets CKR_BUFFER_TOO_SMALL with count 1.
        if (slots && *count < 1) {
            *count = 1;
            return CKR_BUFFER_TOO_SMALL;
        }
        if (slots)
            slots[0] = FakeCard::kSlot;
        *count = 1;
        return CKR_OK;
    }

    static CK_RV getSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info)
    {
        const FakeCard& fake = card("C_GetSlotInfo");
        if (slot != FakeCard::kSlot)
            return CKR_SLOT_ID_INVALID;
        *info = CK_SLOT_INFO{};
        blankPadded(info->slotDescription, fake.slotDescription, fake.nulPadded);
        blankPadded(info->manufacturerID, "Kavo tests", fake.nulPadded);
        // Token-present only while the card is in; removable and hardware slot always.
        info->flags = (fake.cardIn_ ? CKF_TOKEN_PRESENT : 0) | CKF_REMOVABLE_DEVICE | CKF_HW_SLOT;
        return CKR_OK;
    }

    static CK_RV getTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
    {
        const FakeCard& fake = card("C_GetTokenInfo");
        if (slot != FakeCard::kSlot)
            return CKR_SLOT_ID_INVALID;
        if (!fake.cardIn_)
            return CKR_TOKEN_NOT_PRESENT;
        *info = CK_TOKEN_INFO{};
        blankPadded(info->label, fake.tokenLabel, fake.nulPadded);
        blankPadded(info->manufacturerID, "Kavo tests", fake.nulPadded);
        blankPadded(info->model, "CPS3");
        blankPadded(info->serialNumber, "0000000000000001");
        info->flags = CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED;
        // Counter flags appear only with pinCounterFlags: 2 tries left gives COUNT_LOW, 1
        // FINAL_TRY, 0 LOCKED, and any other count none.
        if (fake.pinCounterFlags && fake.triesLeft_ == 2)
            info->flags |= CKF_USER_PIN_COUNT_LOW;
        if (fake.pinCounterFlags && fake.triesLeft_ == 1)
            info->flags |= CKF_USER_PIN_FINAL_TRY;
        if (fake.pinCounterFlags && fake.triesLeft_ == 0)
            info->flags |= CKF_USER_PIN_LOCKED;
        // The token reports a fixed length of 4, but login does not check the PIN's length.
        info->ulMinPinLen = 4;
        info->ulMaxPinLen = 4;
        return CKR_OK;
    }

    static CK_RV openSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR session)
    {
        FakeCard& fake = card("C_OpenSession");
        if (slot != FakeCard::kSlot)
            return CKR_SLOT_ID_INVALID;
        if (!fake.cardIn_)
            return CKR_TOKEN_NOT_PRESENT;
        // Only serial sessions can be opened.
        if (!(flags & CKF_SERIAL_SESSION))
            return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
        *session = fake.nextSession_++;
        fake.sessions_.push_back(*session);
        return CKR_OK;
    }

    static CK_RV closeSession(CK_SESSION_HANDLE session)
    {
        FakeCard& fake = card("C_CloseSession");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        std::erase(fake.sessions_, session);
        // The login belongs to the token's sessions: it ends with the last one.
        if (fake.sessions_.empty())
            fake.loggedIn_ = false;
        return CKR_OK;
    }

    static CK_RV getSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO_PTR info)
    {
        const FakeCard& fake = card("C_GetSessionInfo");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        *info = CK_SESSION_INFO{FakeCard::kSlot, fake.loggedIn_ ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION,
                                CKF_SERIAL_SESSION, 0};
        return CKR_OK;
    }

    static CK_RV login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG length)
    {
        FakeCard& fake = card("C_Login");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        if (user != CKU_USER)
            return CKR_USER_TYPE_INVALID;
        // Counts every attempt that passes the session and user checks, refused ones included.
        ++fake.logins;
        // Without the alreadyLoggedIn quirk a second login is accepted and simply checks the PIN
        // again.
        if (fake.loggedIn_ && fake.alreadyLoggedIn)
            return CKR_USER_ALREADY_LOGGED_IN;
        // Without pinCounterFlags a count of 0 does not block login.
        if (fake.pinCounterFlags && fake.triesLeft_ == 0)
            return CKR_PIN_LOCKED;
        // The presented PIN is kept even when wrong.
        fake.presentedPin.assign(reinterpret_cast<const char*>(pin), length);
        if (fake.presentedPin != fake.pin) {
            ++fake.wrongCodes;
            // Each wrong PIN lowers the count but never below 0, and the right one resets it to 3:
            // from 3, wrong then right goes 2 then 3.
            fake.triesLeft_ = std::max(fake.triesLeft_ - 1, 0);
            return CKR_PIN_INCORRECT;
        }
        fake.triesLeft_ = 3;
        fake.loggedIn_ = true;
        return CKR_OK;
    }

    static CK_RV logout(CK_SESSION_HANDLE session)
    {
        FakeCard& fake = card("C_Logout");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        if (!fake.loggedIn_)
            return CKR_USER_NOT_LOGGED_IN;
        fake.loggedIn_ = false;
        return CKR_OK;
    }

    // The mechanisms the token offers, the signing ones by the quirks.
    static std::vector<CK_MECHANISM_TYPE> mechanisms(const FakeCard& fake)
    {
        // Key generation and the SHA-256 digest are always offered; offersSha256Rsa brings the
        // plain RSA ones too.
        std::vector<CK_MECHANISM_TYPE> offered{CKM_RSA_PKCS_KEY_PAIR_GEN, CKM_SHA256};
        if (fake.offersRsa || fake.offersSha256Rsa)
            offered.insert(offered.end(), {CKM_RSA_PKCS, CKM_SHA1_RSA_PKCS, kMd5RsaPkcs});
        if (fake.offersSha256Rsa)
            offered.push_back(CKM_SHA256_RSA_PKCS);
        return offered;
    }

    static CK_RV getMechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE_PTR list, CK_ULONG_PTR count)
    {
        const FakeCard& fake = card("C_GetMechanismList");
        if (slot != FakeCard::kSlot)
            return CKR_SLOT_ID_INVALID;
        const auto offered = mechanisms(fake);
        // count is read as the room before it is overwritten with the needed size; with a null
        // list the call only reports that size. E.g. offersRsa alone gives 5 mechanisms, so a room
        // of 4 gets CKR_BUFFER_TOO_SMALL and count 5.
        const CK_ULONG room = *count;
        *count = static_cast<CK_ULONG>(offered.size());
        if (!list)
            return CKR_OK;
        if (room < offered.size())
            return CKR_BUFFER_TOO_SMALL;
        std::copy(offered.begin(), offered.end(), list);
        return CKR_OK;
    }

    static CK_RV getMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR info)
    {
        const FakeCard& fake = card("C_GetMechanismInfo");
        if (slot != FakeCard::kSlot)
            return CKR_SLOT_ID_INVALID;
        const auto offered = mechanisms(fake);
        if (std::find(offered.begin(), offered.end(), type) == offered.end())
            return CKR_MECHANISM_INVALID;
        // Key generation and digests do not sign.
        const bool signs = type != CKM_RSA_PKCS_KEY_PAIR_GEN && type != CKM_SHA256;
        *info = CK_MECHANISM_INFO{1024, 4096, signs ? CKF_SIGN : CK_FLAGS{0}};
        return CKR_OK;
    }

    static CK_RV findObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR search, CK_ULONG count)
    {
        FakeCard& fake = card("C_FindObjectsInit");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        // One search at a time; a second init before C_FindObjectsFinal is refused.
        if (fake.searching_)
            return CKR_OPERATION_ACTIVE;
        fake.searching_ = true;
        fake.found_.clear();
        // Matching handles are collected now, so later login or removal does not change what the
        // search returns.
        for (CK_OBJECT_HANDLE handle = 1; handle <= fake.objects.size(); ++handle) {
            const FakeObject* object = visibleObject(fake, handle);
            if (object && matches(*object, std::span<const CK_ATTRIBUTE>(search, count)))
                fake.found_.push_back(handle);
        }
        return CKR_OK;
    }

    static CK_RV findObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR objects, CK_ULONG room, CK_ULONG_PTR count)
    {
        FakeCard& fake = card("C_FindObjects");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        if (!fake.searching_)
            return CKR_OPERATION_NOT_INITIALIZED;
        // Hands out at most room handles from the front and removes them, so repeated calls page
        // through the results until count comes back 0.
        const auto given = std::min<std::size_t>(room, fake.found_.size());
        std::copy_n(fake.found_.begin(), given, objects);
        fake.found_.erase(fake.found_.begin(), fake.found_.begin() + static_cast<std::ptrdiff_t>(given));
        *count = static_cast<CK_ULONG>(given);
        return CKR_OK;
    }

    static CK_RV findObjectsFinal(CK_SESSION_HANDLE session)
    {
        FakeCard& fake = card("C_FindObjectsFinal");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        if (!fake.searching_)
            return CKR_OPERATION_NOT_INITIALIZED;
        fake.searching_ = false;
        fake.found_.clear();
        return CKR_OK;
    }

    static CK_RV getAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_PTR entries,
                                   CK_ULONG count)
    {
        const FakeCard& fake = card("C_GetAttributeValue");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        const FakeObject* object = visibleObject(fake, handle);
        if (!object)
            return CKR_OBJECT_HANDLE_INVALID;
        // Every entry is filled even after one fails, and the first failure is the one returned.
        CK_RV rv = CKR_OK;
        for (CK_ATTRIBUTE& entry : std::span<CK_ATTRIBUTE>(entries, count)) {
            CK_RV entryRv = CKR_ATTRIBUTE_TYPE_INVALID;
            // A private key's value is never readable; every other attribute type gets an
            // unavailable length and CKR_ATTRIBUTE_TYPE_INVALID.
            if (entry.type == CKA_VALUE && object->objectClass != CKO_PRIVATE_KEY)
                entryRv = copyOut(entry, object->value);
            else if (entry.type == CKA_LABEL)
                entryRv = copyOut(entry, std::span(reinterpret_cast<const unsigned char*>(object->label.data()),
                                                   object->label.size()));
            else
                entry.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            // E.g. a too-short label buffer followed by an unknown type returns
            // CKR_BUFFER_TOO_SMALL.
            if (rv == CKR_OK)
                rv = entryRv;
        }
        return rv;
    }

    static CK_RV signInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
    {
        FakeCard& fake = card("C_SignInit");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        const FakeObject* object = visibleObject(fake, key);
        // The key must be a visible private key, so signing needs a login first.
        if (!object || object->objectClass != CKO_PRIVATE_KEY)
            return CKR_KEY_HANDLE_INVALID;
        const auto offered = mechanisms(fake);
        if (std::find(offered.begin(), offered.end(), mechanism->mechanism) == offered.end())
            return CKR_MECHANISM_INVALID;
        // The chosen mechanism is kept in signMechanism; sign itself does not use it.
        fake.signMechanism = mechanism->mechanism;
        fake.signing_ = true;
        return CKR_OK;
    }

    static CK_RV sign(CK_SESSION_HANDLE session, CK_BYTE_PTR data, CK_ULONG length, CK_BYTE_PTR signature,
                      CK_ULONG_PTR signatureLength)
    {
        FakeCard& fake = card("C_Sign");
        if (const CK_RV rv = sessionState(fake, session))
            return rv;
        if (!fake.signing_)
            return CKR_OPERATION_NOT_INITIALIZED;
        // The answer is always the card's fixed signature bytes, whatever the data or mechanism.
        const CK_ULONG needed = static_cast<CK_ULONG>(fake.signature.size());
        // A null buffer is a size query that keeps the operation open for the real call.
        if (!signature) {
            *signatureLength = needed;
            return CKR_OK;
        }
        if (*signatureLength < needed) {
            *signatureLength = needed;
            // A short buffer ends the operation, so the caller needs C_SignInit again.
            fake.signing_ = false;
            return CKR_BUFFER_TOO_SMALL;
        }
        // The signed data is stored only on success.
        fake.signedData.assign(data, data + length);
        std::copy(fake.signature.begin(), fake.signature.end(), signature);
        *signatureLength = needed;
        fake.signing_ = false;
        return CKR_OK;
    }
};

crypto::Bytes fakeCardCertificate()
{
    // The test data's PEM certificate, returned as DER bytes for the certificate object's value.
    return sslpp::Certificate::fromPem(readFile(testDataPath("cps_signature_certificate.pem"))).der();
}

FakeCard::FakeCard()
{
    // The entries reach the card only through active, so a second card alive at once is refused.
    if (active)
        throw std::logic_error("one fake card at a time");
    active = this;

    // Listed in handle order: the certificate is handle 1 and the private key handle 2; the key
    // and the last data object are private.
    objects = {
        {CKO_CERTIFICATE, "Certificat de Signature CPS", false, fakeCardCertificate()},
        {CKO_PRIVATE_KEY, "CPS_PRIV_SIG", true, {}},
        {CKO_DATA, "CPS_ID_CARD", false, {0x65, 0x03, 0x80, 0x01, 0x00}},
        {CKO_DATA, "CPS_INFO_PRIVEE", true, {0x67, 0x03, 0x80, 0x01, 0x07}},
    };
    // The fixed signature: 256 bytes holding 0, 1, … 255.
    signature.resize(256);
    for (std::size_t i = 0; i < signature.size(); ++i)
        signature[i] = static_cast<unsigned char>(i);

    functions_.version = {2, 40};
    functions_.C_Initialize = &FakeCardFunctions::initialize;
    functions_.C_Finalize = &FakeCardFunctions::finalize;
    functions_.C_GetInfo = &FakeCardFunctions::getInfo;
    functions_.C_GetSlotList = &FakeCardFunctions::getSlotList;
    functions_.C_GetSlotInfo = &FakeCardFunctions::getSlotInfo;
    functions_.C_GetTokenInfo = &FakeCardFunctions::getTokenInfo;
    functions_.C_OpenSession = &FakeCardFunctions::openSession;
    functions_.C_CloseSession = &FakeCardFunctions::closeSession;
    functions_.C_GetSessionInfo = &FakeCardFunctions::getSessionInfo;
    functions_.C_Login = &FakeCardFunctions::login;
    functions_.C_Logout = &FakeCardFunctions::logout;
    functions_.C_GetMechanismList = &FakeCardFunctions::getMechanismList;
    functions_.C_GetMechanismInfo = &FakeCardFunctions::getMechanismInfo;
    functions_.C_FindObjectsInit = &FakeCardFunctions::findObjectsInit;
    functions_.C_FindObjects = &FakeCardFunctions::findObjects;
    functions_.C_FindObjectsFinal = &FakeCardFunctions::findObjectsFinal;
    functions_.C_GetAttributeValue = &FakeCardFunctions::getAttributeValue;
    functions_.C_SignInit = &FakeCardFunctions::signInit;
    functions_.C_Sign = &FakeCardFunctions::sign;
}

// Clears active so another FakeCard can be built.
FakeCard::~FakeCard() { active = nullptr; }

// Open sessions move to removedSessions_, and login, search and signing end; objects and tries
// left stay, so after putBack only new sessions reach them.
void FakeCard::takeOut()
{
    cardIn_ = false;
    removedSessions_.insert(removedSessions_.end(), sessions_.begin(), sessions_.end());
    sessions_.clear();
    loggedIn_ = false;
    searching_ = false;
    signing_ = false;
}

// Only presence returns; the removed sessions now answer CKR_SESSION_HANDLE_INVALID.
void FakeCard::putBack() { cardIn_ = true; }

// The loader captures this, so it must not be called once the card is destroyed. Each call logs
// "load" and counts; a later load while still initialised marks the card when breaksWhenReloaded
// is set.
crypto::CardLibraryLoader FakeCard::loader()
{
    return [this] {
        calls.emplace_back("load");
        // Loading again means the library was unloaded in between: never finalised, it is still initialised.
        if (breaksWhenReloaded && loads_ > 0 && initialized_)
            reloadedWhileInitialised_ = true;
        ++loads_;
        return crypto::CardLibrary::withFunctions(functions_);
    };
}

} // namespace testing_support

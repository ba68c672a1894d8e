#pragma once
// A card library of the tests' own, with no library loaded: its function list serves one reader slot
// holding a "CPS3" token with the signature certificate of tests/data, its signature key and one data
// object. Private objects are found only once logged in; C_Sign returns fixed bytes and keeps what it
// was given. The list's functions reach the one fake alive. Switches give it the quirks of the card
// libraries met in the field.

#include "crypto/card_library.h"
#include "crypto/session.h"

#include <string>
#include <vector>

namespace testing_support {

struct FakeObject {
    crypto::pkcs11::CK_OBJECT_CLASS objectClass = crypto::pkcs11::CKO_DATA;
    std::string label;
    bool isPrivate = false;
    crypto::Bytes value;
};

struct FakeCardFunctions;

class FakeCard {
public:
    static constexpr crypto::pkcs11::CK_SLOT_ID kSlot = 3;

    FakeCard();
    ~FakeCard();
    FakeCard(const FakeCard&) = delete;
    FakeCard& operator=(const FakeCard&) = delete;

    // Hands the card owner this fake's function list, initialised.
    crypto::CardLibraryLoader loader();
    // The same at once, for a session of the test's own.
    crypto::CardLibrary library() { return loader()(); }

    // The card, as a test may change it before use.
    std::string slotDescription = "Lecteur PSS fictif";
    std::string tokenLabel = "CPS3 CARTE FICTIVE";
    std::string pin = "4826";
    std::vector<FakeObject> objects;
    crypto::Bytes signature; // what every C_Sign returns: 256 bytes 0, 1, 2...

    // Quirks.
    bool offersSha256Rsa = true;   // false: signs only raw CKM_RSA_PKCS (also offers SHA-1 and MD5 ones)
    bool offersRsa = true;         // false with offersSha256Rsa false: no RSA signing at all
    bool nulPadded = false;        // text fields padded with NUL bytes instead of blanks
    bool alreadyLoggedIn = true;   // C_Login while logged in answers CKR_USER_ALREADY_LOGGED_IN, code unchecked
    // Wrong codes lower a counter of three tries, shown by the token flags COUNT_LOW (two left), FINAL_TRY
    // (one left) and LOCKED (none, every login then CKR_PIN_LOCKED); off: no flag ever, as some tokens do.
    bool pinCounterFlags = false;
    // A library whose C_Initialize fails (where real ones crash) when it is loaded again while initialised,
    // having been unloaded without C_Finalize.
    bool breaksWhenReloaded = false;
    // The card taken out of its reader, as readers' middleware reports it: the slot stays listed, the
    // token's information and new sessions answer CKR_TOKEN_NOT_PRESENT, the sessions opened before
    // CKR_DEVICE_REMOVED, then CKR_SESSION_HANDLE_INVALID once the card is back (the login is gone).
    void takeOut();
    void putBack();

    // What the library was asked.
    std::vector<std::string> calls; // function names in order
    std::string presentedPin;
    int logins = 0;    // C_Login calls
    int wrongCodes = 0; // C_Login calls the token counted as wrong codes
    crypto::pkcs11::CK_MECHANISM_TYPE signMechanism = 0;
    crypto::Bytes signedData;
    int openSessions() const { return static_cast<int>(sessions_.size()); }

private:
    friend struct FakeCardFunctions;

    crypto::pkcs11::CK_FUNCTION_LIST functions_{};
    bool initialized_ = false;
    bool cardIn_ = true;
    std::vector<crypto::pkcs11::CK_SESSION_HANDLE> removedSessions_;
    bool reloadedWhileInitialised_ = false;
    int loads_ = 0;
    int triesLeft_ = 3;
    bool loggedIn_ = false;
    std::vector<crypto::pkcs11::CK_SESSION_HANDLE> sessions_;
    crypto::pkcs11::CK_SESSION_HANDLE nextSession_ = 1;
    bool searching_ = false;
    std::vector<crypto::pkcs11::CK_OBJECT_HANDLE> found_;
    bool signing_ = false;
};

// The signature certificate the fake card holds, in DER (tests/data/cps_signature_certificate.pem).
crypto::Bytes fakeCardCertificate();

} // namespace testing_support

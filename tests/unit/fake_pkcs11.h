#pragma once
// A card library of the tests' own, with no library loaded: its function list serves one reader slot
// holding a "CPS3" token with the signature certificate of tests/data, its signature key and one data
// object. Private objects are found only once logged in; C_Sign returns fixed bytes and keeps what it
// was given. The list's functions reach the one fake alive.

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

    // Hands a session this fake's function list.
    crypto::CardLibraryLoader loader();

    // The card, as a test may change it before use.
    std::string slotDescription = "Lecteur PSS fictif";
    std::string tokenLabel = "CPS3 CARTE FICTIVE";
    std::string pin = "4826";
    std::vector<FakeObject> objects;
    crypto::Bytes signature; // what every C_Sign returns: 256 bytes 0, 1, 2...

    // What the library was asked.
    std::vector<std::string> calls; // function names in order
    std::string presentedPin;
    crypto::pkcs11::CK_MECHANISM_TYPE signMechanism = 0;
    crypto::Bytes signedData;
    int openSessions() const { return static_cast<int>(sessions_.size()); }

private:
    friend struct FakeCardFunctions;

    crypto::pkcs11::CK_FUNCTION_LIST functions_{};
    bool initialized_ = false;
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

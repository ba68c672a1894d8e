#pragma once
// A PKCS#11 session on the CPS card, on the card library its owner loaded (crypto/card_access.h): the
// reader slots holding a CPS card, one session on the chosen slot, logged in with the stored CPS code, and
// the card's objects. Every failure is a crypto::Exception.

#include "crypto/card_library.h"
#include "crypto/pkcs11_types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace crypto {

class CpsCode;

using Bytes = std::vector<unsigned char>;

// A reader slot of the card library, with the label of the token it holds.
struct ReaderResource {
    std::string description; // slot description without trailing blanks
    pkcs11::CK_SLOT_ID slotId = 0;
    std::string tokenLabel;  // without trailing blanks
};

// The card's two certificates.
enum class CertificateKind { Signature = 1, Authentication = 2 };

// Which data objects to read: class, private flag and label.
struct DataObjectQuery {
    pkcs11::CK_OBJECT_CLASS objectClass = pkcs11::CKO_DATA;
    bool isPrivate = false;
    std::string label;
};

// The values of the data objects found, in the library's order, or the return value of a failed search.
using DataObjects = std::variant<std::vector<Bytes>, pkcs11::CK_RV>;

class Session {
public:
    static constexpr std::uint32_t kLoggedIn = 2;
    static constexpr std::uint32_t kOpen = 4;
    // Largest data object value read.
    static constexpr std::size_t kDataObjectCapacity = 1024;

    // On a library already loaded and initialised: a session never loads one of its own. Throws
    // ("Cryptolib non initialisé.", -1) for a library that is not ready.
    explicit Session(CardLibrary library);
    // Closes the PKCS#11 session and lets go of its share of the library.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Throws ("Cryptolib non initialisé.", -1) once the library was finished (command 3, selector -2).
    void requireLoaded() const;
    // Rebuilds the list of reader slots and their tokens.
    void loadReaders();
    // Slots whose description contains `filter` and whose token label begins with "CPS3" or "CPS4".
    std::vector<pkcs11::CK_SLOT_ID> findSlots(std::string_view filter);
    // Opens a session on the slot. Slot 0 takes the first CPS slot of the reader named `cpsReader`, else
    // of a "PSS" reader.
    void openSession(pkcs11::CK_SLOT_ID slot, std::string_view cpsReader = {});
    void closeSession();
    // Logs the card holder in with the stored code.
    void login(const CpsCode& code);
    // Logs the card holder out of the token (all of the process's sessions on it), when logged in here.
    void logout();
    pkcs11::CK_SESSION_INFO getSessionInfo();
    // Takes the token's word for the login: a session the token shows public is no longer logged in here.
    void noteSessionState(pkcs11::CK_STATE state);
    // "major.minor" of the library, the minor number on two digits at least; empty when unknown.
    std::string libraryVersion() const { return library_.version(); }
    // The file of the card library loaded; empty for a function list handed in.
    std::filesystem::path libraryFile() const { return library_.fileName(); }
    // The token's information (label, PIN flags), without logging in; throws crypto::Exception.
    pkcs11::CK_TOKEN_INFO tokenInfo(pkcs11::CK_SLOT_ID slot);

    // The card's certificate in DER; empty when the card has none under that label. A failed call throws
    // the token's own error.
    Bytes getCertificate(CertificateKind kind);
    DataObjects findDataObjects(const DataObjectQuery& query);
    // The RSA PKCS #1 v1.5 SHA-256 signature of the data with the card's key "CPS_PRIV_SIG", at most
    // `capacity` bytes, by the mechanism the token offers (crypto/signing_mechanism.h).
    Bytes sign(std::span<const unsigned char> data, std::size_t capacity = 512);
    // The signing mechanism of this session, chosen from the token's list on first use.
    pkcs11::CK_MECHANISM_TYPE signingMechanism();

    bool isOpen() const { return (state_ & kOpen) != 0; }
    bool isLoggedIn() const { return (state_ & kLoggedIn) != 0; }
    pkcs11::CK_SESSION_HANDLE handle() const { return handle_; }
    pkcs11::CK_SLOT_ID slot() const { return slot_; }
    const std::vector<ReaderResource>& readers() const { return readers_; }

private:
    // One call into the library, once it is known to be ready.
    template <typename Member, typename... Args>
    pkcs11::CK_RV call(const char* name, Member member, Args&&... args) const
    {
        requireLoaded();
        return library_.call(name, member, std::forward<Args>(args)...);
    }

    pkcs11::CK_SLOT_ID chooseSlot(std::string_view cpsReader);
    const ReaderResource* resourceOf(pkcs11::CK_SLOT_ID slot) const;
    // C_FindObjectsInit. A search left open on the session (its C_FindObjectsFinal failed) would refuse
    // every later one: it is ended and the new search started again, once.
    pkcs11::CK_RV startSearch(std::span<pkcs11::CK_ATTRIBUTE> search);
    // The first objects (at most `room`) matching the template; the return value of C_FindObjectsFinal. A
    // search that cannot start or go on throws the token's error.
    pkcs11::CK_RV findObjects(std::span<pkcs11::CK_ATTRIBUTE> search, std::vector<pkcs11::CK_OBJECT_HANDLE>& found,
                              pkcs11::CK_ULONG room);
    // The value of an object's CKA_VALUE; a failed read throws the token's error.
    Bytes objectValue(pkcs11::CK_OBJECT_HANDLE object);

    // The token's RSA mechanisms that can sign; none when the library cannot list its mechanisms.
    std::optional<std::vector<pkcs11::CK_MECHANISM_TYPE>> signingMechanisms();
    // Whether the token signs with the mechanism; its error when it cannot say for another reason than
    // not knowing the mechanism.
    bool signsWith(pkcs11::CK_MECHANISM_TYPE mechanism);

    pkcs11::CK_SESSION_HANDLE handle_ = 0;
    pkcs11::CK_SLOT_ID slot_ = 0;
    std::uint32_t state_ = 0;
    std::optional<pkcs11::CK_MECHANISM_TYPE> mechanism_; // chosen once per PKCS#11 session
    std::vector<ReaderResource> readers_;
    CardLibrary library_;
};

} // namespace crypto

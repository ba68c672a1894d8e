#pragma once
// The plug-in's only door to the CPS card: the card's PKCS#11 library, loaded at run time and reached
// through C_GetFunctionList, the reader slots holding a CPS card, and one PKCS#11 session on the chosen
// slot, logged in with the stored CPS code. Every failure is a crypto::Exception.

#include "crypto/card_library.h"
#include "crypto/pkcs11_types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

    explicit Session(CardLibraryLoader loader = CardLibrary::loadFirstCandidate);
    // Closes the PKCS#11 session and lets go of its share of the library; the library is never finalised.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the card library from the loader and initialises it, unless already done.
    void load();
    // Throws ("Cryptolib non initialisé.", -1) unless the library is loaded.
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
    // "major.minor" of the library, the minor number on two digits at least; empty when unknown.
    std::string libraryVersion();
    // The file of the card library loaded; empty when the loader handed in a function list.
    std::filesystem::path libraryFile() const { return library_.fileName(); }
    // The token's information (label, PIN flags), without logging in; throws crypto::Exception.
    pkcs11::CK_TOKEN_INFO tokenInfo(pkcs11::CK_SLOT_ID slot);

    // The card's certificate in DER; empty when the card has none under that label or reading fails.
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
    const pkcs11::CK_FUNCTION_LIST& api() const;
    pkcs11::CK_SLOT_ID chooseSlot(std::string_view cpsReader);
    const ReaderResource* resourceOf(pkcs11::CK_SLOT_ID slot) const;
    // C_FindObjectsInit. A search left open on the session (its C_FindObjectsFinal failed) would refuse
    // every later one: it is ended and the new search started again, once.
    pkcs11::CK_RV startSearch(std::span<pkcs11::CK_ATTRIBUTE> search);
    // The first objects (at most `room`) matching the template; the return value of C_FindObjectsFinal.
    pkcs11::CK_RV findObjects(std::span<pkcs11::CK_ATTRIBUTE> search, std::vector<pkcs11::CK_OBJECT_HANDLE>& found,
                              pkcs11::CK_ULONG room);

    // The token's RSA mechanisms that can sign; none when the library cannot list its mechanisms.
    std::optional<std::vector<pkcs11::CK_MECHANISM_TYPE>> signingMechanisms();

    pkcs11::CK_SESSION_HANDLE handle_ = 0;
    pkcs11::CK_SLOT_ID slot_ = 0;
    std::uint32_t state_ = 0;
    std::optional<pkcs11::CK_MECHANISM_TYPE> mechanism_; // chosen once per PKCS#11 session
    std::vector<ReaderResource> readers_;
    pkcs11::CK_FUNCTION_LIST* functions_ = nullptr; // set once initialised
    CardLibraryLoader loader_;
    CardLibrary library_;
};

// The process-wide session: a copy of the shared pointer, empty when there is none.
std::shared_ptr<Session> processSession();
// Drops the process-wide session (selector -2, command 3); it is destroyed when its last holder lets go.
void releaseProcessSession();

} // namespace crypto

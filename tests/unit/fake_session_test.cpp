// The card session through a fake function list, no library loaded: loading, the readers, the session on
// the CPS reader, the login, the certificate, the data objects and the signature, as the card library
// sees them.

#include "crypto/cps_code.h"
#include "crypto/exception.h"
#include "crypto/session.h"
#include "tests/support/rsa_signature.h"
#include "tests/unit/fake_pkcs11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using crypto::Bytes;
using crypto::Session;
using testing_support::bytesOf;
using testing_support::FakeCard;
namespace pkcs11 = crypto::pkcs11;

// Runs the operation and requires it to throw crypto::Exception with exactly this message and
// code. An operation that returns normally is recorded as a failure without ending the test, and
// an exception of any other type escapes to gtest.
void expectCardError(const std::function<void()>& operation, const std::string& message, std::int32_t code)
{
    try {
        operation();
        ADD_FAILURE() << "no failure, expected: " << message;
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.code(), code);
    }
}

// Each test gets a fresh fake card and a Session on its library. Members are built in declaration
// order, so card_ exists before session_ calls card_.library(). They are destroyed in reverse
// order, so the session closes on a card that is still alive.
class FakeCardSession : public ::testing::Test {
protected:
    void open() { session_.openSession(0); }

    // The digits are stored in code_ first, and the session is given the code object rather than
    // the string.
    void login(const std::string& digits)
    {
        code_.store(digits);
        session_.login(code_);
    }

    FakeCard card_; // outlives the session, which closes itself on it
    Session session_{card_.library()};
    crypto::CpsCode code_{[] { return std::int64_t{1}; }};
};

TEST_F(FakeCardSession, IsBuiltOnAnInitialisedLibraryAndListsTheReader)
{
    // These calls were all made while the fixture built session_, before the test body runs: the
    // library was loaded and initialised exactly once.
    EXPECT_EQ(std::count(card_.calls.begin(), card_.calls.end(), "load"), 1);
    EXPECT_EQ(std::count(card_.calls.begin(), card_.calls.end(), "C_Initialize"), 1);
    EXPECT_EQ(session_.libraryVersion(), "5.07");

    session_.loadReaders();
    ASSERT_EQ(session_.readers().size(), 1u);
    EXPECT_EQ(session_.readers()[0].slotId, FakeCard::kSlot);
    EXPECT_EQ(session_.readers()[0].description, "Lecteur PSS fictif") << "trailing blanks cut";
    EXPECT_EQ(session_.readers()[0].tokenLabel, "CPS3 CARTE FICTIVE");
}

TEST_F(FakeCardSession, OpensAPublicSessionOnTheCpsReaderThenLogsIn)
{
    open();
    EXPECT_TRUE(session_.isOpen());
    EXPECT_EQ(session_.slot(), FakeCard::kSlot);
    EXPECT_EQ(card_.openSessions(), 1);
    // Before login the session is read-only and public. After login it is read-only with user
    // functions, so openSession never asks for a read-write session here.
    EXPECT_EQ(session_.getSessionInfo().state, pkcs11::CKS_RO_PUBLIC_SESSION);

    login(card_.pin);
    EXPECT_TRUE(session_.isLoggedIn());
    EXPECT_EQ(card_.presentedPin, card_.pin);
    EXPECT_EQ(session_.getSessionInfo().state, pkcs11::CKS_RO_USER_FUNCTIONS);

    session_.closeSession();
    EXPECT_EQ(card_.openSessions(), 0);
    // Closing the session also drops the session's login state.
    EXPECT_FALSE(session_.isLoggedIn());
}

TEST_F(FakeCardSession, WrongCodeIsTheCardsRefusal)
{
    open();
    // "0000" differs from the fake's code "4826". The exception carries the card's PKCS#11 return
    // value as its code.
    expectCardError([&] { login("0000"); }, "Code PIN incorrect.",
                    static_cast<std::int32_t>(pkcs11::CKR_PIN_INCORRECT));
    EXPECT_FALSE(session_.isLoggedIn());
}

TEST_F(FakeCardSession, TokenWithoutACpsLabelIsNoReader)
{
    // The fixture's label "CPS3 CARTE FICTIVE" is accepted, but "CARTE CPS3", with CPS3 not at the
    // start, is refused with code 0, and no card session is left open.
    card_.tokenLabel = "CARTE CPS3";
    expectCardError([&] { session_.openSession(0); }, "Ressource lecteur inexistante ou innacessible.", 0);
    EXPECT_EQ(card_.openSessions(), 0);
}

TEST_F(FakeCardSession, ReadsTheSignatureCertificateOnly)
{
    open();
    EXPECT_EQ(session_.getCertificate(crypto::CertificateKind::Signature), testing_support::fakeCardCertificate());
    // A certificate kind the card does not hold comes back as empty bytes, not as an exception.
    EXPECT_TRUE(session_.getCertificate(crypto::CertificateKind::Authentication).empty()) << "the fake has none";
}

TEST_F(FakeCardSession, PrivateDataObjectsOnlyOnceLoggedIn)
{
    open();
    // The search is by class, private flag and label. The answer is a variant, so each call checks
    // that it holds the list of values before reading it.
    const auto values = [&](const char* label, bool isPrivate) {
        const auto found = session_.findDataObjects({pkcs11::CKO_DATA, isPrivate, label});
        EXPECT_TRUE(std::holds_alternative<std::vector<Bytes>>(found));
        return std::get<std::vector<Bytes>>(found);
    };
    EXPECT_EQ(values("CPS_ID_CARD", false), (std::vector<Bytes>{{0x65, 0x03, 0x80, 0x01, 0x00}}));
    // Before login the private object is simply not found: the answer is empty, with no error.
    EXPECT_TRUE(values("CPS_INFO_PRIVEE", true).empty());
    login(card_.pin);
    EXPECT_EQ(values("CPS_INFO_PRIVEE", true), (std::vector<Bytes>{{0x67, 0x03, 0x80, 0x01, 0x07}}));
    EXPECT_TRUE(values("CPS_INFO_PRIVEE", false).empty()) << "the private flag is part of the search";
}

TEST_F(FakeCardSession, SignsWithTheCardKeyOnceLoggedIn)
{
    open();
    const std::string data = "<SignedInfo>texte canonique</SignedInfo>";
    // Before login the key is not visible, so sign fails with code 0 instead of a card return
    // value.
    expectCardError([&] { session_.sign(bytesOf(data)); },
                    "Signature impossible : aucune clé trouvée.", 0);

    login(card_.pin);
    EXPECT_EQ(session_.sign(bytesOf(data)), card_.signature);
    // With the default quirks the session picks the SHA-256 RSA mechanism and hands over the raw
    // data, leaving the hashing to the card.
    EXPECT_EQ(card_.signMechanism, pkcs11::CKM_SHA256_RSA_PKCS);
    EXPECT_EQ(card_.signedData, Bytes(data.begin(), data.end()));
}

TEST_F(FakeCardSession, SignatureLargerThanTheBufferIsRefused)
{
    open();
    login(card_.pin);
    // The fake always answers 256 bytes, so a 128-byte buffer makes C_Sign answer
    // CKR_BUFFER_TOO_SMALL. The session passes that value on as the code.
    expectCardError([&] { session_.sign(bytesOf("x"), 128); },
                    "Cryptolib : Erreur non spécifié.", static_cast<std::int32_t>(pkcs11::CKR_BUFFER_TOO_SMALL));
}

TEST_F(FakeCardSession, DestroyedSessionClosesItsCardSession)
{
    {
        // This Session has no closeSession call: only its destructor, at the closing brace, can
        // close the card session.
        Session session(card_.library());
        session.openSession(0);
        EXPECT_EQ(card_.openSessions(), 1);
    }
    EXPECT_EQ(card_.openSessions(), 0);
}

int callsOf(const FakeCard& card, const std::string& name)
{
    return static_cast<int>(std::count(card.calls.begin(), card.calls.end(), name));
}

// The library is finished once its last holder lets go, and only then: a session keeps it usable.
TEST(CardLibraryHolders, TheLastOneFinishesTheLibrary)
{
    FakeCard card;
    {
        crypto::CardLibrary library = card.library();
        Session session(library);
        // This drops the test's holder while the session still holds the library. C_Finalize
        // therefore comes only when the session is destroyed at the end of the block.
        library = {};
        session.openSession(0);
        EXPECT_EQ(callsOf(card, "C_Finalize"), 0);
    }
    EXPECT_EQ(callsOf(card, "C_Finalize"), 1);
}

TEST(CardLibraryHolders, AFinishedLibraryRefusesEveryCall)
{
    FakeCard card;
    crypto::CardLibrary library = card.library();
    Session session(library);
    // finish() ends the library for all its holders: the existing session and a new Session both
    // throw with code -1, and the slot list is never asked for.
    library.finish();
    expectCardError([&] { session.openSession(0); }, "Cryptolib non initialisé.", -1);
    expectCardError([&] { Session other(library); }, "Cryptolib non initialisé.", -1);
    EXPECT_EQ(callsOf(card, "C_GetSlotList"), 0);
}

// Another user of the library in the process initialised it: it is theirs to finish.
TEST(CardLibraryHolders, ALibraryInitialisedBeforeIsNotFinishedHere)
{
    FakeCard card;
    crypto::CardLibrary first = card.library();
    // second is obtained while the library is already initialised through first. Finishing it
    // leaves C_Finalize uncalled and first still ready.
    crypto::CardLibrary second = card.library();
    second.finish();
    EXPECT_EQ(callsOf(card, "C_Finalize"), 0);
    EXPECT_TRUE(first.ready());
}

} // namespace

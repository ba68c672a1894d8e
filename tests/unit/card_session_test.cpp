// The card session on the test CPS card (SoftHSM2), found as the plug-in finds its card library: under
// the third candidate's name in the folder of the module holding the code, here the test program's.

#include "crypto/cps_code.h"
#include "crypto/exception.h"
#include "crypto/session.h"
#include "tests/support/rsa_signature.h"
#include "tests/support/test_card.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>

namespace {

using crypto::Bytes;
using crypto::Session;

// Exercises the card session directly and compares it with the test card's files and description.
// It covers slot choice and session state, login, reading both certificates, signing with a check
// against the certificate, searching data objects, and the message and code of each refused call.
// SetUp opens a session but doesn't log in; tests call login() themselves, so they can observe
// behaviour both before and after login. The last test finishes the library under a live session
// and expects each listed operation to be refused.
Bytes fileBytes(const std::filesystem::path& file)
{
    // The file is read as text and its chars are copied one by one into the byte vector, so a DER
    // file compares byte for byte with what the session returns.
    const std::string content = testing_support::readFile(file);
    return Bytes(content.begin(), content.end());
}

bool verifiesWithCertificate(const Bytes& der, const std::string& data, const Bytes& signature)
{
    // Parses the DER certificate and checks a SHA-256 RSA signature over the raw bytes of data
    // with its public key.
    const auto certificate = testing_support::certificateFromDer(der);
    return testing_support::verifiesSha256Rsa(certificate.get(), testing_support::bytesOf(data), signature);
}

class CardSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { card_ = &testing_support::processCardCopy().card(); }

    void SetUp() override
    {
        session_.openSession(0);
        // The session stays public after SetUp, and the code is only stored so that login() can
        // use it later.
        code_.store(card_->pin());
    }

    void login() { session_.login(code_); }

    static inline const testing_support::TestCard* card_ = nullptr;
    crypto::CpsCode code_{[] { return std::int64_t{1}; }};
    Session session_{crypto::CardLibrary::loadFirstCandidate()};
};

TEST_F(CardSession, ChoosesTheCardSlotAndOpensAPublicSession)
{
    EXPECT_TRUE(session_.isOpen());
    EXPECT_FALSE(session_.isLoggedIn());
    ASSERT_FALSE(session_.readers().empty());
    bool found = false;
    // Several readers may be listed. The one whose slot id matches the chosen slot must carry the
    // test card's token label and slot description, and the flag proves such a reader exists.
    for (const auto& reader : session_.readers()) {
        if (reader.slotId == session_.slot()) {
            found = true;
            EXPECT_EQ(reader.tokenLabel, card_->description["token_label"].asString());
            EXPECT_EQ(reader.description, card_->description["slot_description"].asString());
        }
    }
    EXPECT_TRUE(found);
    // Before login, the session is a read-only public session in PKCS#11 terms.
    EXPECT_EQ(session_.getSessionInfo().state, crypto::pkcs11::CKS_RO_PUBLIC_SESSION);
}

TEST_F(CardSession, LoginMakesTheSessionAUserSession)
{
    login();
    EXPECT_TRUE(session_.isLoggedIn());
    EXPECT_EQ(session_.getSessionInfo().state, crypto::pkcs11::CKS_RO_USER_FUNCTIONS);
    session_.closeSession();
    EXPECT_FALSE(session_.isOpen());
    EXPECT_FALSE(session_.isLoggedIn());
    // Closing also ends the login and sets the handle back to zero.
    EXPECT_EQ(session_.handle(), 0u);
}

TEST_F(CardSession, ReadsBothCertificatesAsWrittenOnTheCard)
{
    EXPECT_EQ(session_.getCertificate(crypto::CertificateKind::Signature), fileBytes(card_->folder / "sig-cert.der"));
    EXPECT_EQ(session_.getCertificate(crypto::CertificateKind::Authentication),
              fileBytes(card_->folder / "auth-cert.der"));
    // A kind other than the two known ones yields empty bytes rather than an exception.
    EXPECT_TRUE(session_.getCertificate(static_cast<crypto::CertificateKind>(3)).empty());
}

TEST_F(CardSession, SignsWithTheCardKeyOnceLoggedIn)
{
    const std::string data = "<ds:SignedInfo>texte canonique</ds:SignedInfo>";
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    try {
        // Before login the signing key can't be found, so the call throws with code 0 and a no-key
        // message.
        session_.sign(bytes);
        FAIL() << "signed without login";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), "Signature impossible : aucune clé trouvée.");
        EXPECT_EQ(e.code(), 0);
    }

    login();
    const Bytes signature = session_.sign(bytes);
    // A 256-byte RSA signature means the test card's key has a 2048-bit modulus.
    EXPECT_EQ(signature.size(), 256u);
    const Bytes certificate = session_.getCertificate(crypto::CertificateKind::Signature);
    EXPECT_TRUE(verifiesWithCertificate(certificate, data, signature));
    // Appending a single space breaks verification, so the signature covers exactly the given
    // bytes.
    EXPECT_FALSE(verifiesWithCertificate(certificate, data + " ", signature));
}

TEST_F(CardSession, SignatureLargerThanTheBufferIsRefused)
{
    login();
    const unsigned char data[] = {1, 2, 3};
    try {
        // A 128-byte output buffer can't hold the card's 256-byte signature, so the call throws
        // with the library's code and message.
        session_.sign(data, 128);
        FAIL() << "signed into a short buffer";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.code(), 0x150);
        EXPECT_EQ(e.message(), "Cryptolib : Erreur non spécifié.");
    }
}

TEST_F(CardSession, DataObjectsInTheCardsOrderAndPrivateOnesAfterLogin)
{
    const auto values = [&](const char* label, bool isPrivate) {
        // The search key is the object class, the private flag and the label. The result is a
        // variant that must hold the list of values.
        const auto found = session_.findDataObjects({crypto::pkcs11::CKO_DATA, isPrivate, label});
        EXPECT_TRUE(std::holds_alternative<std::vector<Bytes>>(found));
        return std::get<std::vector<Bytes>>(found);
    };
    EXPECT_EQ(values("CPS_ACTIVITE_PS", false).size(), 2u);
    // The private object stays hidden until login, and searching for it as public never finds it.
    EXPECT_TRUE(values("CPS_INFO_PRIVEE", true).empty());
    EXPECT_TRUE(values("CPS_INFO_PRIVEE", false).empty()) << "the private flag is part of the search";
    EXPECT_TRUE(values("AUCUN", false).empty());
    login();
    ASSERT_EQ(values("CPS_INFO_PRIVEE", true).size(), 1u);
    // CPS_ID_CARD is checked only if the card description lists it. Its value is compared as
    // lowercase hex, two digits per byte.
    for (const auto& object : card_->description["data_objects"]) {
        if (object["label"].asString() != "CPS_ID_CARD")
            continue;
        const auto found = values("CPS_ID_CARD", false);
        ASSERT_EQ(found.size(), 1u);
        std::string hex;
        for (unsigned char byte : found[0])
            hex += fmt::format("{:02x}", byte);
        EXPECT_EQ(hex, object["value_hex"].asString());
    }
}

TEST_F(CardSession, LoginNeedsAnOpenSessionAndAValidCode)
{
    crypto::CpsCode forgotten{[] { return std::int64_t{1}; }};
    forgotten.store(card_->pin());
    // A code that was stored and then forgotten is refused as invalid, with code -1.
    forgotten.forget();
    try {
        session_.login(forgotten);
        FAIL() << "logged in with a forgotten code";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), "Connexion cryptolib impossible : code porteur entré non valide.");
        EXPECT_EQ(e.code(), -1);
    }
    // Once the session is closed, even the fixture's valid code is refused with a not-initialized
    // message.
    session_.closeSession();
    try {
        login();
        FAIL() << "logged in without a session";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), "Connexion cryptolib impossible : session cryptolib non initialisé.");
    }
}

TEST_F(CardSession, LibraryVersionHasTwoMinorDigits)
{
    // At least two digits must follow the dot: "2.06" matches, "2.6" does not.
    EXPECT_TRUE(std::regex_match(session_.libraryVersion(), std::regex(R"(\d+\.\d{2,})"))) << session_.libraryVersion();
}

// Command 3 finished the library under a session someone still holds.
TEST(FinishedLibrary, RefusesEveryOperation)
{
    // No fixture runs here, so the card copy is prepared directly before the library is loaded.
    testing_support::processCardCopy();
    const auto library = crypto::CardLibrary::loadFirstCandidate();
    Session session(library);
    // The library is finished while session still refers to it. The version then reads as empty,
    // and each of the five operations below must throw the not-initialized error with code -1.
    library.finish();
    EXPECT_EQ(session.libraryVersion(), "");
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { session.loadReaders(); }, [&] { session.getSessionInfo(); }, [&] { session.openSession(0); },
             [&] { session.findDataObjects({}); }, [&] { session.getCertificate(crypto::CertificateKind::Signature); }}) {
        try {
            operation();
            ADD_FAILURE() << "ran without a library";
        } catch (const crypto::Exception& e) {
            EXPECT_EQ(e.message(), "Cryptolib non initialisé.");
            EXPECT_EQ(e.code(), -1);
        }
    }
}

} // namespace

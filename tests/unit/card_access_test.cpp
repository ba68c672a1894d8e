// The process's card access on a fake card with the quirks of the card libraries met in the field: a
// token that signs only raw RSA, text fields padded with NULs, a login answered "already logged in", PIN
// counters shown by the token flags, and a library that breaks when loaded again without C_Finalize.

#include "crypto/card_access.h"
#include "crypto/exception.h"
#include "crypto/signing_mechanism.h"
#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/rsa_signature.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/fake_pkcs11.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

using testing_support::caseName;

using crypto::Bytes;
using testing_support::bytesOf;
using testing_support::FakeCard;
namespace pkcs11 = crypto::pkcs11;

using testing_support::PrintTo;

class CardAccessOnAFake : public ::testing::Test {
protected:
    CardAccessOnAFake()
    {
        access_.setLoader(card_.loader());
        logger::setConfig({"Kavo", logDir_ / "log.txt", true, true});
    }
    ~CardAccessOnAFake() override { logger::clearConfig(); }

    // Command 1 then a guarded command; the guard's failure message, or "passed".
    std::string enterCode(const std::string& digits)
    {
        ++now_; // each entry at its own time
        access_.code().store(digits);
        try {
            access_.requireCode();
        } catch (const crypto::Exception& e) {
            return e.message();
        }
        return "passed";
    }

    int calls(const std::string& name) const
    {
        return static_cast<int>(std::count(card_.calls.begin(), card_.calls.end(), name));
    }

    std::string log() const { return testing_support::readFile(logDir_ / "log.txt"); }

    FakeCard card_;
    testing_support::TempDir logDir_;
    std::int64_t now_ = 1;
    crypto::CardAccess access_{[this] { return now_; }, [] { return std::string(); }};
};

TEST_F(CardAccessOnAFake, SignsWithSha256RsaWhenTheTokenOffersIt)
{
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const std::string data = "<SignedInfo/>";
    EXPECT_EQ(access_.guardedSession()->sign(bytesOf(data)), card_.signature);
    EXPECT_EQ(card_.signMechanism, pkcs11::CKM_SHA256_RSA_PKCS);
    EXPECT_EQ(card_.signedData, Bytes(data.begin(), data.end()));
    EXPECT_NE(log().find("INFO : Mécanisme de signature : CKM_SHA256_RSA_PKCS"), std::string::npos);
}

TEST_F(CardAccessOnAFake, SignsRawRsaOverTheDigestInfoWhenThatIsAllItOffers)
{
    card_.offersSha256Rsa = false;
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const std::string data = "<SignedInfo/>";
    const auto session = access_.guardedSession();
    session->sign(bytesOf(data));
    session->sign(bytesOf(data));
    EXPECT_EQ(card_.signMechanism, pkcs11::CKM_RSA_PKCS);
    std::array<unsigned char, 32> digest{};
    EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    Bytes expected{0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                   0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    expected.insert(expected.end(), digest.begin(), digest.end());
    EXPECT_EQ(card_.signedData, expected);
    EXPECT_EQ(calls("C_GetMechanismList"), 2) << "count, then list: once per session";
    EXPECT_NE(log().find("INFO : Mécanisme de signature : CKM_RSA_PKCS"), std::string::npos);
}

TEST_F(CardAccessOnAFake, ATokenThatCannotSignRsaSaysWhatItLacks)
{
    card_.offersSha256Rsa = false;
    card_.offersRsa = false;
    ASSERT_EQ(enterCode(card_.pin), "passed");
    try {
        access_.guardedSession()->sign(bytesOf("x"));
        FAIL() << "signed";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), crypto::kNoSigningMechanism);
    }
    EXPECT_EQ(calls("C_SignInit"), 0);
}

TEST_F(CardAccessOnAFake, NulPaddedTextsAreTrimmedAndNeverReachTheLog)
{
    card_.nulPadded = true;
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const auto session = access_.session();
    ASSERT_EQ(session->readers().size(), 1u);
    EXPECT_EQ(session->readers()[0].description, "Lecteur PSS fictif");
    EXPECT_EQ(session->readers()[0].tokenLabel, "CPS3 CARTE FICTIVE");
    const std::string written = log();
    EXPECT_NE(written.find("Lecteur selectionné : (3) Lecteur PSS fictif\n"), std::string::npos);
    EXPECT_EQ(written.find('\0'), std::string::npos);
}

// The process is logged in with the right code when a wrong one is entered: the card itself judges it.
TEST_F(CardAccessOnAFake, ANewCodeIsCheckedByTheCardEvenWhileLoggedIn)
{
    ASSERT_TRUE(card_.alreadyLoggedIn);
    ASSERT_EQ(enterCode(card_.pin), "passed");
    EXPECT_EQ(card_.logins, 2) << "the trial login, the process's";
    EXPECT_EQ(enterCode("0000"), "Code PIN incorrect.");
    EXPECT_EQ(card_.logins, 3) << "one login for the wrong code";
    EXPECT_EQ(card_.wrongCodes, 1);
    EXPECT_EQ(calls("C_Logout"), 1);
    EXPECT_FALSE(access_.code().valid());
    EXPECT_EQ(enterCode(card_.pin), "passed");
}

struct CounterCase {
    const char* name;
    int wrongCodes;
    const char* message;
};

class PinCounterFlags : public CardAccessOnAFake, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(PinCounterFlags, NameTheTriesLeft)
{
    card_.pinCounterFlags = true;
    std::string message;
    for (int i = 0; i < GetParam().wrongCodes; ++i)
        message = enterCode("0000");
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(card_.logins, GetParam().wrongCodes) << "each wrong code tried once";
}

INSTANTIATE_TEST_SUITE_P(
    Tries, PinCounterFlags,
    ::testing::Values(CounterCase{"first", 1, "Le code CPS est invalide, il reste deux essais"},
                      CounterCase{"second", 2, "Le code CPS est invalide, il reste un essai"},
                      CounterCase{"third", 3, "Le code CPS est invalide, la carte est bloquée"}),
    caseName);

TEST_F(CardAccessOnAFake, WithoutFlagsAWrongCodeIsTheReturnValuesMessage)
{
    EXPECT_EQ(enterCode("0000"), "Code PIN incorrect.");
}

// Command 3 drops the session, selector -2 too; the library stays loaded and initialised once.
TEST_F(CardAccessOnAFake, TheLibraryIsLoadedAndInitialisedOncePerProcess)
{
    card_.breaksWhenReloaded = true;
    ASSERT_EQ(enterCode(card_.pin), "passed");
    access_.release();
    EXPECT_EQ(access_.libraryVersion(), "5.07");
    EXPECT_EQ(enterCode(card_.pin), "passed");
    access_.release();
    EXPECT_EQ(enterCode(card_.pin), "passed");
    EXPECT_EQ(calls("load"), 1);
    EXPECT_EQ(calls("C_Initialize"), 1);
    EXPECT_EQ(calls("C_Finalize"), 0);
}

TEST(FakeCardQuirks, AReloadedLibraryThatWasNeverFinalisedBreaks)
{
    FakeCard card;
    card.breaksWhenReloaded = true;
    crypto::Session first(card.loader());
    first.load();
    crypto::Session second(card.loader());
    try {
        second.load();
        FAIL() << "loaded";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), "Erreur d'initialisation de la cryptolib.");
    }
}

} // namespace

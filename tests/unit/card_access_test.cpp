// The process's card access on a fake card with the quirks of the card libraries met in the field: a
// token that signs only raw RSA, text fields padded with NULs, a login answered "already logged in", PIN
// counters shown by the token flags, a library that breaks when loaded again without C_Finalize, and a
// card taken out of its reader and put back. The stored code's way: checked, judged by the card once per
// entry, the session opened and logged in, and what a failure does to the code.

#include "core/plugin_exception.h"
#include "crypto/card_access.h"
#include "crypto/card_loss.h"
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
        return guard();
    }

    // A guarded command as the dispatcher runs it: the guard's failure message, or "passed".
    std::string guard()
    {
        try {
            access_.requireCode();
        } catch (const crypto::Exception& e) {
            access_.forgetCodeAfter(&e);
            return e.message();
        } catch (const PluginException& e) {
            access_.forgetCodeAfter(nullptr);
            return e.message();
        }
        return "passed";
    }

    // Command 10's work after the guard: the card signs; its failure message otherwise.
    std::string sign()
    {
        try {
            access_.readySession(crypto::CardAccess::Login::withValidCode)->sign(bytesOf("<SignedInfo/>"));
        } catch (const crypto::Exception& e) {
            access_.forgetCodeAfter(&e);
            return e.message();
        }
        return "signed";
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
    EXPECT_EQ(access_.readySession(crypto::CardAccess::Login::withValidCode)->sign(bytesOf(data)), card_.signature);
    EXPECT_EQ(card_.signMechanism, pkcs11::CKM_SHA256_RSA_PKCS);
    EXPECT_EQ(card_.signedData, Bytes(data.begin(), data.end()));
    EXPECT_NE(log().find("INFO : Mécanisme de signature : CKM_SHA256_RSA_PKCS"), std::string::npos);
}

TEST_F(CardAccessOnAFake, SignsRawRsaOverTheDigestInfoWhenThatIsAllItOffers)
{
    card_.offersSha256Rsa = false;
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const std::string data = "<SignedInfo/>";
    const auto session = access_.readySession(crypto::CardAccess::Login::withValidCode);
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
        access_.readySession(crypto::CardAccess::Login::withValidCode)->sign(bytesOf("x"));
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

// Command 3 and selector -2 finish the library before unloading it: loaded again, it starts cleanly, even the
// library that breaks when loaded again while still initialised.
TEST_F(CardAccessOnAFake, EndingFinishesTheLibraryAndTheNextUseStartsItAgain)
{
    card_.breaksWhenReloaded = true;
    ASSERT_EQ(enterCode(card_.pin), "passed");
    access_.end();
    EXPECT_EQ(access_.session(), nullptr);
    EXPECT_EQ(access_.libraryVersion(), "5.07");
    EXPECT_EQ(sign(), "signed") << "the stored code logs the new session in";
    access_.end();
    EXPECT_EQ(enterCode(card_.pin), "passed");
    EXPECT_EQ(calls("load"), 3);
    EXPECT_EQ(calls("C_Initialize"), 3);
    EXPECT_EQ(calls("C_Finalize"), 2);
}

TEST_F(CardAccessOnAFake, TheLoaderCannotChangeUnderALoadedLibrary)
{
    access_.start();
    EXPECT_THROW(access_.setLoader(card_.loader()), std::logic_error);
    access_.end();
    EXPECT_NO_THROW(access_.setLoader(card_.loader()));
}

TEST_F(CardAccessOnAFake, TheCardJudgesACodeOncePerEntry)
{
    ASSERT_EQ(enterCode(card_.pin), "passed");
    EXPECT_EQ(guard(), "passed");
    EXPECT_EQ(card_.logins, 2) << "the trial login, the process's; the second command reuses the session";
    EXPECT_TRUE(access_.code().verified());
    EXPECT_EQ(enterCode(card_.pin), "passed") << "the same digits entered again";
    EXPECT_EQ(card_.logins, 4);
}

struct RefusedCase {
    const char* name;
    void (*prepare)(crypto::CpsCode& code, std::int64_t& now);
    const char* message;
    int logins;
};

class CodesTheCardRefuses : public CardAccessOnAFake, public ::testing::WithParamInterface<RefusedCase> {};

// Whatever refuses the code, it is forgotten: the next guarded command asks for it again.
TEST_P(CodesTheCardRefuses, AreForgotten)
{
    access_.code().store(card_.pin);
    GetParam().prepare(access_.code(), now_);
    EXPECT_EQ(guard(), GetParam().message);
    EXPECT_EQ(card_.logins, GetParam().logins);
    EXPECT_TRUE(access_.code().digits().empty());
    EXPECT_EQ(guard(), "Le code CPS n'est pas entré ou a expiré.");
}

constexpr std::int64_t kFourHours = 4LL * 3600 * 10'000'000;

INSTANTIATE_TEST_SUITE_P(
    Causes, CodesTheCardRefuses,
    ::testing::Values(
        RefusedCase{"refused_by_the_card", [](crypto::CpsCode& code, std::int64_t&) { code.keep("0000"); },
                    "Code PIN incorrect.", 1},
        RefusedCase{"expired", [](crypto::CpsCode&, std::int64_t& now) { now += kFourHours; },
                    "Le code CPS n'est pas entré ou a expiré.", 0}),
    caseName);

// The first command after a wrong code fails; the code entered again is judged again, once.
TEST_F(CardAccessOnAFake, AFailedEstablishmentIsTriedAgainWithTheNextCode)
{
    EXPECT_EQ(enterCode("0000"), "Code PIN incorrect.");
    EXPECT_EQ(access_.code().lastUsedEntry(), 0);
    EXPECT_EQ(enterCode(card_.pin), "passed");
    EXPECT_EQ(card_.logins, 3);
}

// The card taken out and put back between two commands: the token no longer knows the session. The next
// command notices before its work, starts the library again and signs with the stored code.
TEST_F(CardAccessOnAFake, ACardTakenOutAndPutBackBetweenCommandsSignsAgain)
{
    ASSERT_EQ(enterCode(card_.pin), "passed");
    ASSERT_EQ(sign(), "signed");
    card_.takeOut();
    card_.putBack();
    EXPECT_EQ(guard(), "passed");
    EXPECT_EQ(sign(), "signed");
    EXPECT_EQ(calls("C_Finalize"), 1);
    EXPECT_EQ(calls("load"), 2);
    EXPECT_EQ(card_.presentedPin, card_.pin);
    EXPECT_NE(log().find("WARN : La carte CPS ou sa connexion a disparu (C_GetSessionInfo a répondu 0xb3) : la "
                         "cryptolib est réinitialisée."),
              std::string::npos);
}

// Taken out during a command: that command fails with the card's own error and the code stays, since the
// card never judged it; the card put back, the next command signs with it.
TEST_F(CardAccessOnAFake, ACardTakenOutDuringACommandSignsOnceBack)
{
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const auto session = access_.readySession(crypto::CardAccess::Login::withValidCode);
    card_.takeOut();
    try {
        session->sign(bytesOf("<SignedInfo/>"));
        FAIL() << "signed without a card";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.code(), 0x32);
        EXPECT_EQ(e.message(), "Le périphérique de lecture CPS a été débranché");
        access_.forgetCodeAfter(&e);
    }
    EXPECT_TRUE(access_.code().valid());
    EXPECT_EQ(guard(), "Ressource lecteur inexistante ou innacessible.") << "still out";
    EXPECT_TRUE(access_.code().valid()) << "an empty reader judges no code";
    card_.putBack();
    EXPECT_EQ(guard(), "passed");
    EXPECT_EQ(sign(), "signed");
    EXPECT_EQ(card_.wrongCodes, 0);
}

// The library started again while the card's connection is still away may fail to initialise: that judges
// no code either, and the command after it signs once the token is back (tpm2-pkcs11 whose TPM is down).
TEST_F(CardAccessOnAFake, ALibraryThatCannotStartAgainYetKeepsTheCode)
{
    bool initialises = true;
    crypto::CardAccess access{[this] { return now_; }, [] { return std::string(); }};
    access.setLoader([&] {
        if (!initialises)
            throw crypto::Exception("Erreur d'initialisation de la cryptolib.", 5);
        return card_.library();
    });
    access.code().store(card_.pin);
    ASSERT_NO_THROW(access.requireCode());
    const auto session = access.readySession(crypto::CardAccess::Login::withValidCode);
    card_.takeOut();
    initialises = false;
    try {
        session->sign(bytesOf("<SignedInfo/>"));
    } catch (const crypto::Exception& e) {
        access.forgetCodeAfter(&e);
    }
    try {
        access.requireCode();
        FAIL() << "started a library that cannot start";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), "Erreur d'initialisation de la cryptolib.");
    }
    EXPECT_TRUE(access.code().valid());
    initialises = true;
    card_.putBack();
    EXPECT_NO_THROW(access.requireCode());
    EXPECT_NO_THROW(access.readySession(crypto::CardAccess::Login::withValidCode)->sign(bytesOf("<SignedInfo/>")));
}

// A wrong code stays a wrong code, whatever the card did before in the same command.
TEST_F(CardAccessOnAFake, ACodeRefusedAfterTheCardWentAwayIsForgotten)
{
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const auto session = access_.readySession(crypto::CardAccess::Login::withValidCode);
    card_.takeOut();
    EXPECT_THROW(session->sign(bytesOf("<SignedInfo/>")), crypto::Exception);
    ASSERT_TRUE(access_.code().valid());
    const crypto::Exception refused("Le code CPS est invalide, il reste deux essais",
                                    static_cast<std::int32_t>(pkcs11::CKR_PIN_INCORRECT));
    access_.forgetCodeAfter(&refused);
    EXPECT_FALSE(access_.code().valid());
}

// Failures that are not the card's keep the rule of every failure: the code is forgotten.
TEST_F(CardAccessOnAFake, AnyOtherFailureForgetsTheCode)
{
    ASSERT_EQ(enterCode(card_.pin), "passed");
    const auto session = access_.readySession(crypto::CardAccess::Login::withValidCode);
    card_.takeOut();
    EXPECT_THROW(session->sign(bytesOf("<SignedInfo/>")), crypto::Exception);
    access_.forgetCodeAfter(nullptr);
    EXPECT_FALSE(access_.code().valid());
}

struct LossCase {
    const char* name;
    pkcs11::CK_RV rv;
    bool tokenWorked;
    bool gone;
};

class CardLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(CardLoss, IsTheTokenOrItsConnectionGone)
{
    EXPECT_EQ(crypto::meansCardGone(GetParam().rv, GetParam().tokenWorked), GetParam().gone);
}

INSTANTIATE_TEST_SUITE_P(
    ReturnValues, CardLoss,
    ::testing::Values(LossCase{"device_error", pkcs11::CKR_DEVICE_ERROR, false, true},
                      LossCase{"device_removed", pkcs11::CKR_DEVICE_REMOVED, false, true},
                      LossCase{"token_not_present", pkcs11::CKR_TOKEN_NOT_PRESENT, false, true},
                      LossCase{"session_handle_invalid", pkcs11::CKR_SESSION_HANDLE_INVALID, false, true},
                      LossCase{"not_initialized", pkcs11::CKR_CRYPTOKI_NOT_INITIALIZED, false, true},
                      LossCase{"general_error_of_a_token_that_worked", pkcs11::CKR_GENERAL_ERROR, true, true},
                      LossCase{"general_error_of_a_token_that_never_did", pkcs11::CKR_GENERAL_ERROR, false, false},
                      LossCase{"high_bits_set", 0x80000032UL, false, true},
                      LossCase{"pin_incorrect", pkcs11::CKR_PIN_INCORRECT, true, false},
                      LossCase{"session_closed", pkcs11::CKR_SESSION_CLOSED, true, false},
                      LossCase{"success", pkcs11::CKR_OK, true, false}),
    caseName);

TEST(FakeCardQuirks, AReloadedLibraryThatWasNeverFinalisedBreaks)
{
    FakeCard card;
    card.breaksWhenReloaded = true;
    const crypto::CardLibrary first = card.library();
    try {
        card.library();
        FAIL() << "loaded";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), "Erreur d'initialisation de la cryptolib.");
    }
}

} // namespace

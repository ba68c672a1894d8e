/*
 * Tests the CPS code holder against a clock the fixture owns. store() checks and timestamps
 * digits, and requireValid() and requireFresh() refuse an absent or expired code with different
 * exception types and messages. forget() wipes the digits. Ticks are 100 ns, so every duration
 * below is built from the k constants and moved with advance(). Refusals are compared by exact
 * message and code, so rewording a message breaks these tests.
 */
#include "core/plugin_exception.h"
#include "crypto/cps_code.h"
#include "crypto/exception.h"
#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::caseName;

using testing_support::PrintTo;

using crypto::CpsCode;

// Ten million ticks per second. kStart is 1000 hours, so a stored code's enteredAt() is never the
// 0 that forget() leaves.
constexpr std::int64_t kSecond = 10'000'000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kStart = 1'000 * kHour;

// A code on a clock the test moves by hand.
class StoredCode : public ::testing::Test {
protected:
    void advance(std::int64_t ticks) { now_ += ticks; }

    // Runs the valid-code guard and returns its refusal message, or "passed" when it does not
    // throw. Every refusal must also carry code -49374. An exception of any other type escapes and
    // fails the test.
    std::string guardMessage()
    {
        try {
            code_.requireValid();
        } catch (const PluginException& e) {
            EXPECT_EQ(e.code(), -49374);
            return e.message();
        }
        return "passed";
    }

    // Declared before code_, so it is initialized before the clock below could first be read.
    std::int64_t now_ = kStart;
    // The clock reads now_ on each call, so advance() moves time for code_ with no other hook.
    CpsCode code_{[this] { return now_; }};
};

TEST_F(StoredCode, FourDigitsAreKeptAsEnteredNow)
{
    code_.store("7391");
    EXPECT_EQ(code_.digits(), "7391");
    EXPECT_EQ(code_.enteredAt(), kStart);
    EXPECT_TRUE(code_.valid());
    EXPECT_FALSE(code_.verified());
}

struct RefusedCode {
    const char* name;
    std::string text;
    const char* message;
};

class RefusedCodes : public StoredCode, public ::testing::WithParamInterface<RefusedCode> {};

// The message shows the order of checks. "-123" has four bytes and gets the digits-only message,
// while "12é4" has five bytes and gets the length message, so length is checked first and counted
// in bytes. The zero-byte case splits its literal so "\0" and "4" do not merge into one octal
// escape, and passes length 4 so the NUL is kept.
TEST_P(RefusedCodes, AreRefusedAndTheStoredOneIsKept)
{
    // A good code is stored first, so the test shows that a refused store leaves it in place.
    code_.store("7391");
    try {
        code_.store(GetParam().text);
        FAIL() << "accepted";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        // store() refuses with crypto::Exception code -1, not the guard's PluginException.
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_EQ(code_.digits(), "7391");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedCodes,
    ::testing::Values(
        RefusedCode{"letter", "12a4", "Code CPS non valide : code valide avec des chiffres uniquement."},
        RefusedCode{"blank", "12 4", "Code CPS non valide : code valide avec des chiffres uniquement."},
        RefusedCode{"sign", "-123", "Code CPS non valide : code valide avec des chiffres uniquement."},
        RefusedCode{"zero_byte", std::string("12\0" "4", 4), "Code CPS non valide : code valide avec des chiffres uniquement."},
        RefusedCode{"three", "123", "Code CPS non valide : nombre de caractère incorrecte."},
        RefusedCode{"one", "1", "Code CPS non valide : nombre de caractère incorrecte."},
        RefusedCode{"five", "12345", "Code CPS non valide : nombre de caractère incorrecte."},
        // Four characters, but five bytes once in UTF-8.
        RefusedCode{"accented", "12\xc3\xa9" "4", "Code CPS non valide : nombre de caractère incorrecte."}),
    caseName);

// Empty text is not refused like other bad texts: it clears the code and logs a warning into the
// temporary log file set up here.
TEST_F(StoredCode, EmptyTextForgetsWithAWarning)
{
    testing_support::TempDir logDir;
    logger::setConfig({"Kavo", logDir / "log.txt", true, true});
    code_.store("7391");
    code_.store("");
    logger::clearConfig();
    EXPECT_FALSE(code_.valid());
    EXPECT_TRUE(code_.digits().empty());
    EXPECT_NE(testing_support::readFile(logDir / "log.txt")
                  .find("WARN : Réinitialisation du code CPS par assignation. Préférez la méthode de réinit. prévue "
                        "à cette effet."),
              std::string::npos);
    // After clearing, the guard reports "not entered or expired", not the "never stored" message
    // that GuardWithoutAnyCode gets.
    EXPECT_EQ(guardMessage(), "Le code CPS n'est pas entré ou a expiré.");
}

TEST_F(StoredCode, GuardWithoutAnyCode)
{
    EXPECT_EQ(guardMessage(), "Le code CPS n'a pas été enregistré.");
}

// 3 h 59 min, then one minute less a tick, is still valid. One more tick reaches exactly four
// hours, which is refused, so validity lasts strictly less than four hours after entry.
TEST_F(StoredCode, GuardPassesUntilFourHoursAfterEntry)
{
    code_.store("7391");
    advance(3 * kHour + 59 * kMinute);
    EXPECT_EQ(guardMessage(), "passed");
    advance(kMinute - 1);
    EXPECT_EQ(guardMessage(), "passed") << "four hours less one tick";
    advance(1);
    EXPECT_EQ(guardMessage(), "Le code CPS n'est pas entré ou a expiré.");
}

TEST_F(StoredCode, ANewEntryIsNotVerifiedNorUsedYet)
{
    code_.store("7391");
    code_.markVerified();
    code_.markUsed(code_.enteredAt());
    // Moving one second gives the second entry a different enteredAt(). lastUsedEntry(), set to
    // the first entry's time, can then no longer match it by coincidence.
    advance(kSecond);
    code_.store("7391"); // the same digits, entered again
    EXPECT_FALSE(code_.verified());
    EXPECT_NE(code_.lastUsedEntry(), code_.enteredAt());
}

TEST_F(StoredCode, ForgettingWipesTheDigitsButNotTheFactACodeWasStored)
{
    code_.store("7391");
    code_.forget();
    EXPECT_TRUE(code_.digits().empty());
    EXPECT_FALSE(code_.valid());
    EXPECT_EQ(code_.enteredAt(), 0);
    // A wiped code gets the "expired" message rather than the one for a code never stored, so the
    // holder remembers that one was stored.
    EXPECT_EQ(guardMessage(), "Le code CPS n'est pas entré ou a expiré.");
    code_.store("1234");
    EXPECT_EQ(code_.digits(), "1234");
}

struct StaleCode {
    const char* name;
    // Gets the code and the fixture's now_ by reference, so a case can both store a code and move
    // the clock.
    std::function<void(CpsCode&, std::int64_t&)> prepare;
    const char* message;
};

class StaleCodes : public StoredCode, public ::testing::WithParamInterface<StaleCode> {};

// What the card is never asked to judge.
TEST_P(StaleCodes, AreRefusedBeforeTheCard)
{
    GetParam().prepare(code_, now_);
    try {
        // requireFresh uses its own messages. No code and a forgotten code share the digit-count
        // message; only an expired code gets "code expiré".
        code_.requireFresh();
        FAIL() << "fresh";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.code(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StaleCodes,
    ::testing::Values(
        StaleCode{"no_code", [](CpsCode&, std::int64_t&) {}, "Code CPS non valide : nombre de chiffre invalide."},
        StaleCode{"forgotten",
                  [](CpsCode& code, std::int64_t&) {
                      code.store("7391");
                      code.forget();
                  },
                  "Code CPS non valide : nombre de chiffre invalide."},
        StaleCode{"expired",
                  [](CpsCode& code, std::int64_t& now) {
                      code.store("7391");
                      // Exactly four hours, which the guard test above already treats as expired.
                      now += 4 * kHour;
                  },
                  "Code CPS non valide : code expiré."}),
    caseName);

} // namespace

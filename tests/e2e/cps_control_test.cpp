// Command 21: the CPS card checked through the reader library (simulated) with the code given to the
// command or the stored one.

#include "tests/support/card_sims.h"
#include "tests/support/host_session.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_support;

// Checks command 21 against a simulated reader library that holds one CPS card whose code is
// "1234". The card is checked either with the code given in the command or with the one stored by
// command 1. Each test calls run, which first opens the CPS session as handle 1. The test then
// reads the reader trace through presented to learn which codes reached the card. SetUp loads this
// scenario into the simulators before any run, and run passes their options to the session.
constexpr const char* kCpsReader = R"({"readers": [
    {"name": "CPS", "type": 2,
     "card": {"kind": "cps", "pin": "1234", "date_fin_validite": "20301231", "ident_app": "ABCDEFGHIJ",
              "type_carte": 3, "present_pin_code": 2, "category": "8"}}]})";

// The fields echo the scenario's card: its end date, identifier, card type and present_pin_code,
// with is_real false.
const std::string kChecked =
    R"({"status":"ok","result":{"date_fin_validite":"20301231","ident_app":"ABCDEFGHIJ","is_real":false,)"
    R"("present_pin_code":2,"type_carte":3}})";
const std::string kRefused = R"({"status":"error","return_code":65535,"error_code":7,"present_pin_code":2})";

class CpsControl : public ::testing::Test {
protected:
    void SetUp() override { sims_.readerScenario(kCpsReader); }

    // Opens the CPS session (handle 1) first, then runs the lines.
    HostResult run(std::vector<std::string> lines)
    {
        // Putting command 17 at index 0 shifts every answer by one, so a test's first line is
        // answer(1).
        lines.insert(lines.begin(), call(17, 0));
        auto result = session_.run(lines, sims_.options());
        EXPECT_EQ(result.answer(0), R"({"status":"ok","result":1})");
        return result;
    }

    // The codes the card was shown.
    std::vector<std::string> presented() const
    {
        std::vector<std::string> lines;
        // Only trace lines that start with "Lec_ControleCPS " count, and each keeps the text from
        // "pin=" on, such as pin="1234".
        for (const auto& line : sims_.readerTrace())
            if (line.rfind("Lec_ControleCPS ", 0) == 0)
                lines.push_back(line.substr(line.find("pin=")));
        return lines;
    }

    HostSession session_;
    CardSimulators sims_;
};

TEST_F(CpsControl, CodeOfTheCommandComesFirst)
{
    // The stored "9999" is ignored while a code is given: "1234" passes, then "9999" is refused,
    // and both reach the card in that order.
    const auto result = run({call(1, "", "9999"), call(21, 1, R"({"code_cps": "1234"})"),
                             call(21, 1, R"({"code_cps": "9999"})")});
    EXPECT_EQ(result.answer(2), kChecked);
    EXPECT_EQ(result.answer(3), kRefused);
    EXPECT_EQ(presented(), (std::vector<std::string>{R"(pin="1234")", R"(pin="9999")"}));
}

TEST_F(CpsControl, StoredDigitsWithoutCodeInTheCommand)
{
    // "{}", an empty argument and an object without code_cps all fall back to the stored "1234":
    // answers 2 to 4, three presentations.
    const auto result = run({call(1, "", "1234"), call(21, 1, "{}"), call(21, 1, ""), call(21, 1, R"({"autre": 1})")});
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ(result.answer(i), kChecked) << i;
    EXPECT_EQ(presented().size(), 3u);
}

// A failed command wipes the stored code: the card is never shown a code that is no longer known.
TEST_F(CpsControl, ForgottenOrMissingCodeIsNeverPresented)
{
    // Command 21 before any command 1 is refused. After "1234" is stored, the bad "12a4" wipes it,
    // so answer 4 is refused before anything reaches the card.
    const auto result =
        run({call(21, 1, "{}"), call(1, "", "1234"), call(1, "", "12a4"), call(21, 1, "{}")});
    EXPECT_EQ(result.answer(1), R"(err:{"message":"Le code CPS n'a pas été enregistré."})");
    EXPECT_EQ(result.answer(4), R"(err:{"message":"Le code CPS n'est pas entré ou a expiré."})");
    EXPECT_TRUE(presented().empty());
}

TEST_F(CpsControl, WrongStoredCodeIsNotChangedByTheCheck)
{
    const auto result = run({call(1, "", "9999"), call(21, 1, "{}"), call(21, 1, "{}")});
    EXPECT_EQ(result.answer(2), kRefused);
    EXPECT_EQ(result.answer(3), kRefused) << "the command answers its failure itself: the code stays";
}

TEST_F(CpsControl, UnknownHandleOrVitaleSession)
{
    // Handle 7 was never opened; the lookup's own message comes back as the error, and the card
    // sees nothing.
    const auto result = run({call(21, 7, R"({"code_cps": "1234"})")});
    EXPECT_EQ(result.answer(1), R"(err:{"message":"invalid unordered_map<K, T> key"})");
    EXPECT_TRUE(presented().empty());
}

} // namespace

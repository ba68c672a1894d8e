// The CPS check through the reader library, as command 21 uses it, against the simulated library.

#include "sc/reader_api.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <stdexcept>

namespace {

using testing_support::TempDir;

// Two readers: a CPS card with PIN 1234 and set fields, and a Vitale card. The tests open kind 0
// for the CPS session and kind 1 for the Vitale session.
constexpr const char* kScenario = R"({"readers": [
    {"name": "CPS", "type": 2,
     "card": {"kind": "cps", "pin": "1234", "date_fin_validite": "20301231", "ident_app": "ABCDEFGHIJ",
              "type_carte": 3, "present_pin_code": 2, "category": "8"}},
    {"name": "Vitale", "type": 1, "card": {"kind": "vitale"}}]})";

class CpsControl : public ::testing::Test {
protected:
    void use(const std::string& scenario)
    {
        // Each call writes a new numbered file, so a scenario never overwrites one that an earlier
        // call pointed the variable at.
        const auto file = dir_ / ("scenario" + std::to_string(++files_) + ".json");
        testing_support::writeFile(file, scenario);
        ::setenv("APILEC_SIM_SCENARIO", file.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("APILEC_SIM_SCENARIO"); }

    // std::get throws std::bad_variant_access when openSession returns anything but a handle,
    // which fails the test at that point.
    static std::uint16_t open(int kind) { return std::get<std::uint16_t>(sc::openSession(kind)); }

    TempDir dir_;
    int files_ = 0;
};

TEST_F(CpsControl, TheRightCodeGivesTheCardsFields)
{
    use(kScenario);
    // controlCps returns a variant; the success alternative carries the card's fields as the
    // scenario gives them.
    const auto outcome = sc::controlCps(open(0), "1234");
    const auto* control = std::get_if<sc::ControlCPS>(&outcome);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->date_fin_validite, "20301231");
    EXPECT_EQ(control->ident_app, "ABCDEFGHIJ");
    EXPECT_EQ(control->type_carte, 3);
    EXPECT_EQ(control->present_pin_code, 2);
    EXPECT_FALSE(control->is_real) << "category 8 is a test card";
}

TEST_F(CpsControl, AWrongCodeGivesTheCodesAndTheCounter)
{
    use(kScenario);
    const auto outcome = sc::controlCps(open(0), "9999");
    const auto* failure = std::get_if<sc::ErrControlCPS>(&outcome);
    ASSERT_TRUE(failure);
    // A wrong PIN gives the error alternative, still carrying the card's present_pin_code counter
    // from the scenario.
    EXPECT_EQ(failure->return_code, 65535);
    EXPECT_EQ(failure->error_code, 7);
    EXPECT_EQ(failure->present_pin_code, 2);
}

TEST_F(CpsControl, AFailureWithoutCounterGivesMinusOne)
{
    use(R"({"readers": [{"name": "CPS", "type": 2, "card": {"kind": "cps"}}],
            "failures": {"Lec_ControleCPS": {"return_code": 3, "error_code": 4}}})");
    const auto outcome = sc::controlCps(open(0), "1234");
    const auto* failure = std::get_if<sc::ErrControlCPS>(&outcome);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->return_code, 3);
    EXPECT_EQ(failure->error_code, 4);
    EXPECT_EQ(failure->present_pin_code, -1);
}

TEST_F(CpsControl, AVitaleSessionOrAnUnknownHandleIsRefused)
{
    use(kScenario);
    const auto outcome = sc::controlCps(open(1), "1234");
    const auto* failure = std::get_if<sc::ErrControlCPS>(&outcome);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->return_code, 65535);
    EXPECT_EQ(failure->error_code, 1);
    try {
        // An unknown handle is not turned into an ErrControlCPS. The session lookup throws
        // std::out_of_range, and the test pins that text too.
        sc::controlCps(0, "1234");
        FAIL() << "no session under handle 0";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

} // namespace

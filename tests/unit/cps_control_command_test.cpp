// Command 21 with a stored code four hours old: the check through the reader library (simulated) still
// uses its digits, as long as no failure has wiped them.

#include "core/host.h"
#include "crypto/commands.h"
#include "crypto/card_access.h"
#include "sc/reader_api.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/recording_host.h"
#include "utils/encoding.h"
#include "utils/time.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>

namespace {

// Points the simulated reader library at a one-reader scenario and drives the process-wide card
// code with a fixture clock. TearDown restores a system clock and wipes the code, because that
// state outlives each test.
class ExpiredCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::writeFile(dir_ / "scenario.json", R"({"readers": [{"name": "CPS", "type": 2,
            "card": {"kind": "cps", "pin": "1234", "date_fin_validite": "20301231", "ident_app": "ABCDEFGHIJ"}}]})");
        ::setenv("APILEC_SIM_SCENARIO", (dir_ / "scenario.json").c_str(), 1);
        code().setClock([this] { return now_; });
    }

    void TearDown() override
    {
        code().setClock([] { return utils::toTicks(std::chrono::system_clock::now()).time_since_epoch().count(); });
        code().forget();
        ::unsetenv("APILEC_SIM_SCENARIO");
    }

    // One shared holder reached through crypto::card(), so stored digits and the clock carry over
    // between tests unless reset.
    static crypto::CpsCode& code() { return crypto::card().code(); }

    std::string control(std::int32_t handle)
    {
        testing_support::TextParameter json("{}");
        host_.clear();
        // Calls the command entry point with the session handle and an empty JSON object. The host
        // is cleared just before, so answer() holds only this call's output.
        LibKavo_ApiLecControlCPS(host_.params({&handle, json.pointer()}));
        return host_.answer().value_or("(none)");
    }

    testing_support::TempDir dir_;
    testing_support::RecordingHost host_;
    std::int64_t now_ = 1'000'000'000'000'000;
};

TEST_F(ExpiredCode, IsStillPresentedByTheCheck)
{
    const std::int32_t handle = std::get<std::uint16_t>(sc::openSession(0));
    code().store("1234");
    // Five hours in ticks. The LL keeps 5·3600·10,000,000 = 180,000,000,000 out of int arithmetic,
    // where it would overflow.
    now_ += 5LL * 3600 * 10'000'000;
    ASSERT_FALSE(code().valid());
    // The check still succeeds and returns the scenario's card fields, although valid() is false.
    EXPECT_EQ(control(handle), R"({"status":"ok","result":{"date_fin_validite":"20301231","ident_app":"ABCDEFGHIJ",)"
                               R"("is_real":true,"present_pin_code":3,"type_carte":0}})");
    sc::closeSession(handle);
}

} // namespace

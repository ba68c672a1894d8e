// The host's plug-in interface as the harness speaks it: the initialisation block, parameter arrays that
// end where the declared parameters end, and the set-text call with the result's current value.

#include "tests/support/host_session.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

std::string withPresetResult(const std::string& callLine, const std::string& result)
{
    Json::Value object(Json::objectValue);
    object["result"] = result;
    std::string text = compact(object);
    return "{\"call\":" + callLine + "," + text.substr(1);
}

TEST(HostInterface, ASessionKeepsToTheInterface)
{
    HostSession session;
    const std::string astral = "\xf0\x9f\xa9\xba";
    const auto result = session.run({call(9, "k", astral), call(8, "k")});
    // The harness checks the initialisation block after -1 and every result handed back.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("plug-in fault"), std::string::npos) << result.err;
    EXPECT_EQ(result.answer(1), astral);
}

TEST(HostInterface, AResultHoldingATextIsHandedToTheSetTextCall)
{
    HostSession session;
    const auto result = session.run(
        {call(9, "k", "nouveau"), withPresetResult(call(8, "k"), "ancien"), withPresetResult(call(99), "ancien")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.answer(1), "nouveau");
    EXPECT_FALSE(result.answer(2)) << "no command leaves the result as it was";
}

// Each command gets exactly its declared parameters, right before an unreadable page: a command that
// read one more would crash the harness.
TEST(HostInterface, EveryCommandReadsOnlyItsDeclaredParameters)
{
    HostSession session;
    std::vector<std::string> lines;
    for (int selector = 1; selector <= 31; ++selector)
        lines.push_back(call(selector));
    const auto result = session.run(lines);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.answers.size(), 31u);
}

constexpr int kCrash = -1;

struct RogueCase {
    const char* mode;
    int exitCode; // kCrash: killed by a signal
    const char* fault; // written to standard error
};

class RoguePlugin : public ::testing::TestWithParam<RogueCase> {};

TEST_P(RoguePlugin, IsCaughtByTheHarness)
{
    HostSession session;
    PluginBundle bundle;
    bundle.addLibrary(KAVO_TEST_ROGUE_PLUGIN, builtPluginPath().filename().string());
    session.usePlugin(bundle.pluginPath());
    session.setEnv("KAVO_ROGUE", GetParam().mode);
    const auto result = session.runUnchecked({call(8, "k")});
    if (GetParam().exitCode == kCrash) {
        // Killed by the signal, or stopped by the sanitizer's handler of it.
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.answers.empty()) << result.out;
    } else
        EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_NE(result.err.find(GetParam().fault), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RoguePlugin,
    ::testing::Values(RogueCase{"none", 0, ""},
                      RogueCase{"version_first", 3, "the initialisation block holds other than the supported version"},
                      RogueCase{"stale_result", 3, "set-text call without the result's current value"},
                      RogueCase{"no_copy_back", 3, "the result handed back by the set-text call was not kept"},
                      RogueCase{"read_past", kCrash, ""}),
    [](const auto& info) { return std::string(info.param.mode); });

} // namespace

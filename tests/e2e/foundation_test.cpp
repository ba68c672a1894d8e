// The plug-in frame as the host sees it: start-up, the log, parameters and the harness itself.

#include "tests/support/case_names.h"
#include "tests/support/host_session.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_support;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The last selector line: shutdown's own lines (ending MICA) may follow it, but no other call's.
std::string lastSelectorLine(const std::vector<std::string>& messages)
{
    const auto last = std::find_if(messages.rbegin(), messages.rend(),
                                   [](const std::string& m) { return startsWith(m, "DEBUG: PluginMain selector : "); });
    return last == messages.rend() ? std::string() : *last;
}

// The script names only selector 0, twice, so the -1 line before the calls and the -2 line after
// them are the session's own start-up and shutdown around the script.
TEST(StartUp, FirstCallEmptiesTheLogAndWritesTheFactsInOrder)
{
    HostSession session;
    writeFile(session.profile().logPath(), "line of an earlier run\n");
    const auto result = session.run({call(0), call(0)});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto messages = session.log();
    const std::vector<std::string> expectedPrefixes = {
        "INFO : Chemin log : " + session.profile().logPath().string(),
        "INFO : Chemin du plugin : " + builtPluginPath().string(),
        "INFO : Compilé avec ",
        "INFO : zLib version : ",
        "INFO : Kavo version : v1.2.1",
        "INFO : JsonCpp version: ",
        "INFO : pugiXML version: ",
        "INFO : curl version : ",
        "INFO :     protocols: ",
        "INFO : OpenSSL version : OpenSSL 3",
        "INFO : Timezone database path : " +
            (builtPluginPath().parent_path().parent_path() / "Resources" / "tzdata").string(),
    };
    // Guards the indexed loop below, which would otherwise read past the end of a short log.
    ASSERT_GE(messages.size(), expectedPrefixes.size());
    for (size_t i = 0; i < expectedPrefixes.size(); ++i)
        EXPECT_TRUE(startsWith(messages[i], expectedPrefixes[i])) << i << ": " << messages[i];
    // The earlier run's line is gone, so the first call truncates the existing log instead of
    // appending to it.
    EXPECT_EQ(session.profile().log().find("earlier run"), std::string::npos);

    // One start-up for the whole session, then one selector line per call.
    EXPECT_EQ(count(messages, "INFO : Kavo version : v1.2.1"), 1u);
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : -1"), 1u);
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : 0"), 2u);
    EXPECT_EQ(lastSelectorLine(messages), "DEBUG: PluginMain selector : -2");
}

TEST(Selectors, NoCommandLeavesTheResultUntouched)
{
    HostSession session;
    // None of these five selectors answers, yet each call is still logged once, so a selector with
    // no command is logged and then ignored.
    const auto result = session.run({call(0), call(2), call(99), call(-5), call(32)});
    ASSERT_EQ(result.answers.size(), 5u);
    for (const auto& answer : result.answers)
        EXPECT_FALSE(answer);
    const auto messages = session.log();
    for (int selector : {0, 2, 99, -5, 32})
        EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : " + std::to_string(selector)), 1u) << selector;
}

TEST(Parameters, RoundTripAndLookups)
{
    HostSession session;
    // Holds a four-byte and a two-byte UTF-8 sequence, so the round trip covers characters outside
    // the two-byte range.
    const std::string astral = "Dr \xf0\x9f\xa9\xba Jos\xc3\xa9";
    // Answers are indexed by the call's position in the script: 2 asks for a name never set, 5 and
    // 6 show that "url" and "URL" are separate names, 9 shows the later set replacing the earlier
    // one, and 11 shows a name with dots and a slash read as one flat key.
    const auto result =
        session.run({call(9, "Nom", astral), call(8, "Nom"), call(8, "jamais"), call(9, "url", "a"),
                     call(9, "URL", "b"), call(8, "url"), call(8, "URL"), call(9, "Timeout", "30"),
                     call(9, "Timeout", "45"), call(8, "Timeout"), call(9, "a.b/c", "flat"), call(8, "a.b/c")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(result.answer(0)) << "setting gives no answer";
    EXPECT_EQ(result.answer(1), astral);
    // An unknown name answers an empty text, not no answer.
    EXPECT_EQ(result.answer(2), "");
    EXPECT_EQ(result.answer(5), "a");
    EXPECT_EQ(result.answer(6), "b");
    EXPECT_EQ(result.answer(9), "45");
    EXPECT_EQ(result.answer(11), "flat");

    const auto messages = session.log();
    EXPECT_EQ(count(messages, "INFO : Set parameter : Nom = " + astral), 1u);
    EXPECT_EQ(count(messages, "DEBUG: Checking value : Nom = " + astral), 1u);
}

TEST(Parameters, SurviveShutdownWhileTheLogStopsThere)
{
    HostSession session;
    const auto result =
        session.run({call(9, "Timeout", "30"), call(-2), call(8, "Timeout"), call(9, "x", "y"), call(0)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The value set before -2 still answers after it, but the set after -2 leaves no log line.
    EXPECT_EQ(result.answer(2), "30");
    const auto messages = session.log();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(lastSelectorLine(messages), "DEBUG: PluginMain selector : -2");
    EXPECT_EQ(count(messages, "INFO : Set parameter : x = y"), 0u);
    EXPECT_EQ(count(messages, "INFO : Kavo version : v1.2.1"), 1u) << "no second start-up after -2";
}

// A host may shut the plug-in down and start it again in one process: -1 hands a new initialisation block.
TEST(Parameters, AnswerAgainAfterShutdownAndANewInitialisation)
{
    HostSession session;
    const auto result = session.run({call(-2), call(-1), call(9, "k", "v"), call(8, "k"), call(-200), call(8, "k")});
    EXPECT_EQ(result.answer(3), "v");
    // -200 is not a shutdown: the parameter set after -1 answers again after it.
    EXPECT_EQ(result.answer(5), "v");
}

TEST(LogFolder, MissingFolderWritesNothingAndCommandsStillRun)
{
    // Built with false, the session's profile lacks the log folder; the check below shows that the
    // plug-in does not create it either.
    HostSession session(false);
    const auto result = session.run({call(9, "k", "v"), call(8, "k"), call(0)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.answer(1), "v");
    EXPECT_FALSE(std::filesystem::exists(session.profile().path() / "Documents" / "norel_soap"));
}

TEST(LogFolder, WithoutUserProfileTheHomeFolderIsUsed)
{
    HostSession session;
    const UserProfile& home = session.profile();
    // With USERPROFILE gone and HOME pointing at the same folder, the log must land at the
    // profile's usual log path.
    session.unsetEnv("USERPROFILE");
    session.setEnv("HOME", home.path().string());
    const auto result = session.run({call(0)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(home.log().find("Chemin log : " + home.logPath().string()), std::string::npos);
}

TEST(Harness, CommandLineFormPrintsTheAnswerAndALineFeed)
{
    HostSession session;
    // An empty answer prints a bare line feed, while command 9, which gives no answer, prints
    // nothing, so the two cases stay apart on standard output.
    const auto empty = session.runHost({"8", "text:nothing"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "\n");
    const auto untouched = session.runHost({"9", "text:k", "text:v"});
    EXPECT_EQ(untouched.exitCode, 0);
    EXPECT_EQ(untouched.out, "");
}

TEST(Harness, FileArgumentsAreReadAsUtf8)
{
    HostSession session;
    TempDir dir;
    // The file holds raw UTF-8 bytes; the log line below must hold the same bytes, so the harness
    // passes them on without re-encoding.
    writeFile(dir / "value.txt", "caf\xc3\xa9 \xf0\x9f\xa9\xba");
    // Command 9 logs the value it received, so the log shows what the file became on the way in.
    const auto result = session.runHost({"9", "text:k", "file:" + (dir / "value.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(count(session.log(), "INFO : Set parameter : k = caf\xc3\xa9 \xf0\x9f\xa9\xba"), 1u);
}

struct BadRun {
    // Used by caseName to name the parameterised case.
    const char* name;
    std::vector<std::string> args;
    // Fed on standard input, which the "--script -" cases read as their JSON array of calls.
    std::string stdinText;
};

class HarnessRefuses : public ::testing::TestWithParam<BadRun> {};

TEST_P(HarnessRefuses, WithExitStatusTwo)
{
    HostSession session;
    const auto result = session.runHost(GetParam().args, GetParam().stdinText);
    // Each refusal exits with status 2, explains itself on standard error and prints nothing on
    // standard output.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(result.out, "");
}

// The harness checks each selector's declared arguments: 8 takes exactly one text, so two texts or
// an integer are refused, and 17 takes an integer, so a text is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, HarnessRefuses,
    ::testing::Values(BadRun{"no_arguments", {}, ""}, BadRun{"bad_selector", {"eight"}, ""},
                      BadRun{"bad_argument_kind", {"8", "str:x"}, ""}, BadRun{"bad_integer", {"8", "int:1x"}, ""},
                      BadRun{"more_than_declared", {"8", "text:a", "text:b"}, ""},
                      BadRun{"integer_for_a_text", {"8", "int:3"}, ""},
                      BadRun{"text_for_an_integer", {"--script", "-"}, "[17, \"1\"]\n"},
                      BadRun{"missing_file", {"8", "file:/nonexistent/x"}, ""},
                      BadRun{"plugin_not_loadable", {"--plugin", "/nonexistent/Kavo.4DX", "0"}, ""},
                      BadRun{"script_not_an_array", {"--script", "-"}, "{\"selector\":8}\n"},
                      BadRun{"script_bad_value", {"--script", "-"}, "[8, true]\n"}),
    caseName);

} // namespace

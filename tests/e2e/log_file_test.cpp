// The log as a user sees it while the host runs: whole when the host dies in the middle of a command, and
// written again after it was deleted or renamed, or once its folder exists. Command 30 waiting for a scanner
// played on a pseudo-terminal holds the host in the middle of a command while the test acts.

#include "tests/support/host_session.h"
#include "tests/support/process.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

constexpr int kSetParameter = 9;
constexpr int kReadSerialCode = 30;
constexpr int kLongWait = 60000;
constexpr int kGap = 250;
constexpr auto kConfigurationLimit = 30s;

std::string setParameterLine(int i)
{
    return "INFO : Set parameter : k" + std::to_string(i) + " = v" + std::to_string(i);
}

TEST(LogFile, HoldsEveryLineWrittenBeforeTheHostIsKilled)
{
    constexpr int kParameters = 300;
    HostSession session;
    PseudoTerminal scanner;
    TempDir dir;
    std::string script;
    for (int i = 0; i < kParameters; ++i)
        script += call(kSetParameter, "k" + std::to_string(i), "v" + std::to_string(i)) + "\n";
    script += call(kReadSerialCode, scanner.port().string(), kLongWait, kGap) + "\n";
    writeFile(dir / "script", script);

    BackgroundProcess host({hostPath().string(), "--script", (dir / "script").string()}, dir / "out", dir / "err",
                           childEnvironment(session.options()));
    // Once command 30 configured the port it waits for the scanner: every line before it is written.
    ASSERT_TRUE(scanner.waitUntilConfigured(kConfigurationLimit)) << readFile(dir / "err");
    EXPECT_EQ(host.kill(), 128 + SIGKILL);

    const std::string log = session.profile().log();
    EXPECT_TRUE(log.ends_with('\n')) << "a line was cut";
    std::vector<std::string> parameters;
    for (const std::string& message : session.log())
        if (message.starts_with("INFO : Set parameter : "))
            parameters.push_back(message);
    ASSERT_EQ(parameters.size(), static_cast<size_t>(kParameters));
    for (int i = 0; i < kParameters; ++i)
        EXPECT_EQ(parameters[i], setParameterLine(i));
    EXPECT_EQ(count(session.log(), "DEBUG: PluginMain selector : 30"), 1u);
    EXPECT_EQ(count(session.log(), "INFO : Kavo version : v1.2.1"), 1u);
}

// What happens to the log while command 30 waits, between a line of command 9 before and one after.
struct LogChange {
    const char* name;
    bool logFolder;                                       // when the session starts
    void (*change)(const std::filesystem::path& logPath); // while the host waits
    const char* renamedTo;                                // where the lines before went, if anywhere
};

void PrintTo(const LogChange& change, std::ostream* out) { *out << change.name; }

class LogChangedMidSession : public ::testing::TestWithParam<LogChange> {};

TEST_P(LogChangedMidSession, NextLineGoesToANewFile)
{
    HostSession session(GetParam().logFolder);
    PseudoTerminal scanner;
    const std::filesystem::path logPath = session.profile().logPath();
    auto pending = std::async(std::launch::async, [&] {
        return session.run({call(kSetParameter, "k0", "v0"),
                            call(kReadSerialCode, scanner.port().string(), kLongWait, kGap),
                            call(kSetParameter, "k1", "v1")});
    });
    if (scanner.waitUntilConfigured(kConfigurationLimit)) {
        GetParam().change(logPath);
        scanner.send("CODE\r");
    } else {
        ADD_FAILURE() << "the port was never opened and configured";
    }
    const HostResult result = pending.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto messages = session.log();
    EXPECT_EQ(count(messages, setParameterLine(0)), 0u);
    EXPECT_EQ(count(messages, setParameterLine(1)), 1u);
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : -2"), 1u);
    if (GetParam().renamedTo) {
        const std::string moved = readFile(logPath.parent_path() / GetParam().renamedTo);
        EXPECT_NE(moved.find(setParameterLine(0)), std::string::npos);
        EXPECT_EQ(moved.find(setParameterLine(1)), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogChangedMidSession,
    ::testing::Values(
        LogChange{"deleted", true, [](const std::filesystem::path& log) { std::filesystem::remove(log); }, nullptr},
        LogChange{"renamed", true,
                  [](const std::filesystem::path& log) {
                      std::filesystem::rename(log, log.parent_path() / "logKavoPlug.old");
                  },
                  "logKavoPlug.old"},
        LogChange{"folder_made_later", false,
                  [](const std::filesystem::path& log) { std::filesystem::create_directories(log.parent_path()); },
                  nullptr}),
    [](const auto& info) { return info.param.name; });

} // namespace

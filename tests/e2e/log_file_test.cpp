// The log as a user sees it while the host runs: whole when the host dies in the middle of a command or the
// disk fills up, written again after it was deleted or renamed, or once its folder exists, free between two
// calls, and never anything but a regular file. Command 30 waiting for a scanner
// played on a pseudo-terminal holds the host in the middle of a command while the test acts.

#include "tests/support/host_session.h"
#include "tests/support/interactive_host.h"
#include "tests/support/process.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <future>
#include <regex>
#include <string>
#include <tuple>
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

// Whether the process holds the file open: its descriptors are links to what they hold.
bool holdsOpen(int pid, const std::filesystem::path& file)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == file)
            return true;
    }
    return false;
}

// Between two calls nothing of the plug-in's holds the log: a reader that does not share writing (Windows),
// a delete or a rename works then, and the next call's lines go to a new file.
TEST(LogFile, IsClosedBetweenCalls)
{
    HostSession session;
    const auto logPath = session.profile().logPath();
    InteractiveHost host(session.options());
    ASSERT_TRUE(host.call(call(kSetParameter, "k0", "v0"))) << host.errors();
    EXPECT_FALSE(holdsOpen(host.pid(), logPath));
    std::filesystem::rename(logPath, logPath.parent_path() / "logKavoPlug.old");
    ASSERT_TRUE(host.call(call(kSetParameter, "k1", "v1"))) << host.errors();
    EXPECT_FALSE(holdsOpen(host.pid(), logPath));
    std::filesystem::remove(logPath);
    ASSERT_TRUE(host.call(call(kSetParameter, "k2", "v2"))) << host.errors();
    EXPECT_EQ(host.finish(), 0) << host.errors();

    const std::string renamed = readFile(logPath.parent_path() / "logKavoPlug.old");
    EXPECT_NE(renamed.find(setParameterLine(0)), std::string::npos);
    EXPECT_EQ(renamed.find(setParameterLine(1)), std::string::npos);
    const auto messages = session.log();
    EXPECT_EQ(count(messages, setParameterLine(1)), 0u) << "deleted with its file";
    EXPECT_EQ(count(messages, setParameterLine(2)), 1u);
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : -2"), 1u);
}

// What can stand at the log's path instead of a file, at start-up or put there between two calls.
struct NotALog {
    const char* name;
    void (*make)(const std::filesystem::path& log, const std::filesystem::path& elsewhere);
};

void PrintTo(const NotALog& test, std::ostream* out) { *out << test.name; }

void namedPipe(const std::filesystem::path& log, const std::filesystem::path&)
{
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
}
void linkToAFile(const std::filesystem::path& log, const std::filesystem::path& elsewhere)
{
    writeFile(elsewhere, "someone's file\n");
    std::filesystem::create_symlink(elsewhere, log);
}
void folder(const std::filesystem::path& log, const std::filesystem::path&) { std::filesystem::create_directory(log); }

class LogPathNotAFile : public ::testing::TestWithParam<std::tuple<NotALog, bool>> {};

// The plug-in goes on without its log, as when the folder is missing: no call waits on a pipe, and a link
// is not followed (the file it leads to is neither emptied nor written). Whether the thing is there at
// start-up or put in the log's place between two calls, once it is removed the next call makes the log
// again.
TEST_P(LogPathNotAFile, IsLeftAlone)
{
    const auto [notALog, betweenCalls] = GetParam();
    HostSession session;
    const auto logPath = session.profile().logPath();
    const auto elsewhere = session.profile().path() / "someone.txt";
    if (!betweenCalls)
        notALog.make(logPath, elsewhere);
    InteractiveHost host(session.options());
    ASSERT_TRUE(host.call(call(kSetParameter, "k0", "v0"))) << "the start-up was held: " << host.errors();
    if (betweenCalls) {
        std::filesystem::remove(logPath);
        notALog.make(logPath, elsewhere);
    }
    ASSERT_TRUE(host.call(call(kSetParameter, "k1", "v1"))) << "the call was held: " << host.errors();
    if (std::filesystem::exists(elsewhere)) {
        EXPECT_EQ(readFile(elsewhere), "someone's file\n");
    }
    std::filesystem::remove(logPath);
    ASSERT_TRUE(host.call(call(kSetParameter, "k2", "v2"))) << host.errors();
    EXPECT_EQ(host.finish(), 0) << host.errors();
    const auto messages = session.log();
    EXPECT_EQ(count(messages, setParameterLine(1)), 0u);
    EXPECT_EQ(count(messages, setParameterLine(2)), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogPathNotAFile,
                         ::testing::Combine(::testing::Values(NotALog{"named_pipe", namedPipe},
                                                              NotALog{"link_to_a_file", linkToAFile},
                                                              NotALog{"folder", folder}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_put_between_two_calls" : "_at_start_up");
                         });

// A full disk stops a line in the middle (here the file-size limit of the host's process stands for it): the
// cut line is ended before the next one, so that every later line is whole and on its own.
TEST(LogFile, LineCutByAFullDiskIsEndedBeforeTheNextOne)
{
    HostSession session;
    const auto logPath = session.profile().logPath();
    // Ignored here, ignored in the harness: past the limit a write fails (EFBIG) instead of ending the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    InteractiveHost host(session.options());
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(host.call(call(kSetParameter, "k0", "v0"))) << host.errors();

    const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(logPath) + 20), RLIM_INFINITY};
    ASSERT_EQ(::prlimit(host.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(host.call(call(kSetParameter, "k1", "v1"))) << host.errors();
    const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(host.pid(), RLIMIT_FSIZE, &room, nullptr), 0);
    ASSERT_TRUE(host.call(call(kSetParameter, "k2", "v2"))) << host.errors();
    EXPECT_EQ(host.finish(), 0) << host.errors();

    const std::regex whole(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7}\] (TRACE|DEBUG|INFO |WARN |ERROR): .*)");
    std::size_t cut = 0;
    for (const std::string& line : session.profile().logLines()) {
        if (std::regex_match(line, whole))
            continue;
        ++cut;
        EXPECT_EQ(line.size(), 20u) << "the cut line holds the 20 bytes the disk took: " << line;
    }
    EXPECT_EQ(cut, 1u) << session.profile().log();
    const auto messages = session.log();
    EXPECT_EQ(count(messages, setParameterLine(1)), 0u);
    EXPECT_EQ(count(messages, setParameterLine(2)), 1u);
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : -2"), 1u);
}

} // namespace

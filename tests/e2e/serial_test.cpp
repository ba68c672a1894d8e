// Commands 29 and 30 through the host harness: the serial ports of this machine, and codes read from a
// scanner played by the test on a pseudo-terminal.

#include "tests/support/case_names.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/host_runner.h"
#include "tests/support/host_session.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <future>
#include <thread>

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

constexpr int kListSerialPorts = 29;
constexpr int kReadSerialCode = 30;

// Long enough never to end a test that works; a test that breaks waits for it.
constexpr int kLongWait = 20000;
constexpr int kGap = 250;
constexpr auto kConfigurationLimit = 30s;

const std::string kGs = "\x1D";
const std::string kGtin = "0103456789012345";

std::string expectedAnswer(const std::string& name)
{
    return compact(parseJson(readFile(sourceDir() / "tests/data/serial/codes" / (name + ".json"))));
}

class SerialScanner : public ::testing::Test {
protected:
    HostResult run(const std::vector<std::string>& lines) const { return session.run(lines); }

    // Command 30 on the scanner's port; `scan` plays the scanner once the port is open and configured.
    HostResult readCode(const std::function<void(PseudoTerminal&)>& scan, int wait = kLongWait, int gap = kGap)
    {
        auto pending = std::async(std::launch::async,
                                  [&] { return run({call(kReadSerialCode, scanner.port().string(), wait, gap)}); });
        if (scanner.waitUntilConfigured(kConfigurationLimit))
            scan(scanner);
        else
            ADD_FAILURE() << "the port was never opened and configured";
        return pending.get();
    }

    // The answer to one scanned code, in one line.
    std::string answerTo(const std::string& bytes)
    {
        const HostResult result = readCode([&](PseudoTerminal& line) { line.send(bytes); });
        return result.answers.empty() ? "(none)" : compact(result.json(0));
    }

    HostSession session;
    PseudoTerminal scanner;
};

struct CodeCase {
    const char* name; // also the expected answer's file in tests/data/serial/codes
    std::string bytes;
};

using testing_support::PrintTo;

class ScannedCode : public SerialScanner, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ScannedCode, IsClassified) { EXPECT_EQ(answerTo(GetParam().bytes), expectedAnswer(GetParam().name)); }

INSTANTIATE_TEST_SUITE_P(Codes, ScannedCode,
                         ::testing::Values(CodeCase{"carriage_return_removed", "ABC123\r"},
                                           CodeCase{"one_carriage_return_only", "ABC\n\r\r"},
                                           CodeCase{"line_feed_kept", "ABC\r\n"},
                                           CodeCase{"apcv", "PB83N8AZERTY0123456789\r"},
                                           CodeCase{"apcv_prefix_too_short", "PB83N\r"},
                                           CodeCase{"e_prescription", R"({"S":{"V":"1.0"},"P":[1,2]})"
                                                                      "\r"},
                                           CodeCase{"gs1", "]d2" + kGtin + kGs + "10ABC" + kGs + "17250131\r"},
                                           CodeCase{"gs1_unparsed", kGtin + "99XYZ\r"},
                                           // Bytes that are no UTF-8 still make a JSON answer, each byte
                                           // a character, none swallowing the bytes after it.
                                           CodeCase{"latin1_byte", "CAF\xC9\r"},
                                           CodeCase{"gs1_after_a_byte_that_is_no_utf8", "]d2\xE8" + kGtin + "\r"}),
                         caseName);

TEST_F(SerialScanner, ASilenceLongerThanTheGapEndsTheCode)
{
    const HostResult result = readCode([](PseudoTerminal& line) {
        line.send("FIRST");
        std::this_thread::sleep_for(std::chrono::milliseconds(kGap * 8));
        line.send("SECOND");
    });
    EXPECT_EQ(compact(result.json(0)), R"({"raw":"FIRST","status":"ok","type":"unknown"})");
}

struct LongCodeCase {
    const char* name;
    std::size_t sent; // bytes the scanner sends, then falls silent
    bool cut;
};

class LongCode : public SerialScanner, public ::testing::WithParamInterface<LongCodeCase> {};

// 65,536 bytes is the longest whole code: only a longer one is cut to it, and says so.
TEST_P(LongCode, IsCutOnlyPastTheLongest)
{
    const std::size_t sent = GetParam().sent;
    const HostResult result = readCode([&](PseudoTerminal& line) { line.send(std::string(sent, 'x')); });
    const Json::Value answer = result.json(0);
    EXPECT_EQ(answer["raw"].asString(), std::string(std::min<std::size_t>(sent, 65536), 'x'));
    EXPECT_EQ(answer["status"], GetParam().cut ? "warn" : "ok");
    EXPECT_EQ(answer["message"], GetParam().cut ? Json::Value("Code tronqué après 65536 octets") : Json::Value());
    EXPECT_EQ(count(session.log(), "WARN : Code tronqué après 65536 octets"), GetParam().cut ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, LongCode,
                         ::testing::Values(LongCodeCase{"exactly_the_longest", 65536, false},
                                           LongCodeCase{"one_byte_longer", 65537, true},
                                           LongCodeCase{"far_longer", 65536 + 100, true}),
                         caseName);

// One byte every 80 ms with a gap of 250 ms: the line never falls silent.
TEST_F(SerialScanner, AScannerThatNeverFallsSilentIsCutAfterTenSeconds)
{
    auto pending = std::async(std::launch::async,
                              [&] { return run({call(kReadSerialCode, scanner.port().string(), kLongWait, kGap)}); });
    ASSERT_TRUE(scanner.waitUntilConfigured(kConfigurationLimit));
    const auto start = std::chrono::steady_clock::now();
    while (pending.wait_for(80ms) != std::future_status::ready && std::chrono::steady_clock::now() - start < 60s)
        scanner.send("x");
    const Json::Value answer = pending.get().json(0);
    EXPECT_EQ(answer["status"], "warn");
    EXPECT_EQ(answer["message"], "Code tronqué après 10 s de lecture");
    EXPECT_EQ(answer["type"], "unknown");
}

TEST_F(SerialScanner, NothingWithinTheWaitIsATimeOut)
{
    const HostResult result = run({call(kReadSerialCode, scanner.port().string(), 300, 100)});
    EXPECT_EQ(compact(result.json(0)), R"({"status":"timeout"})");
}

TEST_F(SerialScanner, AGs1DateThatIsNoNumberFailsTheCommand)
{
    const HostResult result = readCode([](PseudoTerminal& line) { line.send("17ab0131\r"); });
    EXPECT_EQ(result.answer(0), errorText("invalid stoi argument"));
}

TEST_F(SerialScanner, APortInUseIsRefusedNotShared)
{
    auto holder = std::async(std::launch::async,
                             [&] { return run({call(kReadSerialCode, scanner.port().string(), kLongWait, kGap)}); });
    ASSERT_TRUE(scanner.waitUntilConfigured(kConfigurationLimit));

    const HostResult second = run({call(kReadSerialCode, scanner.port().string(), 100, 100)});
    EXPECT_EQ(compact(second.json(0)), R"({"message":"Unable to open serial port error : 9000","status":"error"})");

    scanner.send("HELD\r");
    EXPECT_EQ(compact(holder.get().json(0)), R"({"raw":"HELD","status":"ok","type":"unknown"})");
}

TEST_F(SerialScanner, OpenFailuresAnswerTheirCode)
{
    const HostResult result =
        run({call(kReadSerialCode, "/dev/kavo-no-such-port", 100, 100), call(kReadSerialCode, "/dev/null", 100, 100)});
    EXPECT_EQ(compact(result.json(0)), R"({"message":"Unable to open serial port error : 9000","status":"error"})");
    // Not a serial line: its state cannot be read.
    EXPECT_EQ(result.json(1)["message"].asString(),
              "Unable to open serial port error : " + std::to_string(10000 + ENOTTY));
    // The log tells which call failed and why.
    EXPECT_EQ(count(session.log(), "WARN : Ouverture du port série /dev/kavo-no-such-port impossible (9000) : "
                                   "open: No such file or directory"),
              1u);
}

// Command 29 lists the ports of the sysfs tree the test made (SYSFS_PATH): each kind in the system's
// order, described by its USB device; a tree without ports says there is none.
struct PortListCase {
    const char* name;
    bool withPorts;
    const char* expected; // under tests/data/serial
};

class SerialPortList : public ::testing::TestWithParam<PortListCase> {};

TEST_P(SerialPortList, AnswersThePortsTheSystemShows)
{
    FakeSysfs sysfs;
    if (GetParam().withPorts)
        sysfs.addPortsOfEveryKind();
    HostSession session;
    session.setEnv("SYSFS_PATH", sysfs.root().string());
    const HostResult result = session.run({call(kListSerialPorts)});
    EXPECT_EQ(compact(result.json(0)),
              compact(parseJson(readFile(sourceDir() / "tests/data/serial" / GetParam().expected))));
}

INSTANTIATE_TEST_SUITE_P(Trees, SerialPortList,
                         ::testing::Values(PortListCase{"ports_of_every_kind", true, "port_list.json"},
                                           PortListCase{"none", false, "no_port.json"}),
                         caseName);

} // namespace

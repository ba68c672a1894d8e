/*
 * Checks how runInExceptionFrame handles four kinds of thrown value over five cases:
 * crypto::Exception, PluginException, a standard exception and a type unrelated to any of them.
 * Each case gives the throwing callable, the exact answer the recording host must receive for a
 * positive selector, and the ERROR log lines in order. After any failure the card's kept code must
 * be invalid. The negative selectors get no answer but log the same lines, and a callable that
 * returns normally leaves both the code and the host untouched.
 */
#include "core/host.h"
#include "core/plugin_exception.h"
#include "crypto/card_access.h"
#include "crypto/exception.h"
#include "log/logger.h"
#include "plugin/exception_frame.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/recording_host.h"
#include "utils/encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <vector>
#include <stdexcept>
#include <string>

namespace {

using testing_support::caseName;

// Thrown by the last case to reach the frame's handling of a value of no known exception type,
// which answers code -42 and logs a single line.
struct NotAStandardException {};

// One parameter row; answer is compared whole with the string the host receives, and logLines
// holds only the text after each ERROR marker.
struct FrameCase {
    const char* name;
    std::function<void()> failure;
    const char* answer;
    std::vector<std::string> logLines; // ERROR messages in order
};

class ExceptionFrame : public ::testing::TestWithParam<FrameCase> {
protected:
    // Each test starts with a log file in its own temporary directory and with a code kept on the
    // card, so every test can see whether the frame forgets it.
    void SetUp() override
    {
        logger::setConfig({"Kavo", logDir_ / "log.txt", true, true});
        crypto::card().code().keep("1234");
    }
    // Runs before the members are destroyed, so the logger is unconfigured before logDir_ and its
    // file go away.
    void TearDown() override { logger::clearConfig(); }

    // Keeps the text after the 9-character marker "] ERROR: ", so whatever the logger writes
    // before it never enters the comparison; lines without the marker, such as the second line of
    // a multi-line message, are dropped.
    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(testing_support::readFile(logDir_ / "log.txt"));
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("] ERROR: ");
            if (at != std::string::npos)
                lines.push_back(line.substr(at + 9));
        }
        return lines;
    }

    testing_support::TempDir logDir_;
    testing_support::RecordingHost host_;
};

TEST_P(ExceptionFrame, AnswersLogsAndForgetsTheCode)
{
    runInExceptionFrame(5, host_.params(), GetParam().failure);

    // ASSERT rather than EXPECT, since the next line dereferences the optional answer.
    ASSERT_TRUE(host_.answer());
    EXPECT_EQ(*host_.answer(), GetParam().answer);
    EXPECT_EQ(errorLines(), GetParam().logLines);
    EXPECT_FALSE(crypto::card().code().valid());
}

TEST_P(ExceptionFrame, HostNotificationsOnlyLog)
{
    // Each negative selector runs the frame once; the code is kept again every round because the
    // previous failure forgot it.
    for (int selector : {-1, -2, -200}) {
        crypto::card().code().keep("1234");
        runInExceptionFrame(selector, host_.params(), GetParam().failure);
        EXPECT_FALSE(host_.answer()) << selector;
        EXPECT_FALSE(crypto::card().code().valid()) << selector;
    }
    // Every round logs the case's full list, e.g. 3 × 5 = 15 lines for the crypto case.
    EXPECT_EQ(errorLines().size(), 3 * GetParam().logLines.size());
}

// The code is logged as decimal and as 32-bit hex: 160 gives 0xa0 and -1 gives 0xffffffff. The
// plugin answer escapes the backslash and quotes but keeps the raw newline, and its code 3 does
// not appear.
INSTANTIATE_TEST_SUITE_P(
    FourKinds, ExceptionFrame,
    ::testing::Values(
        FrameCase{"crypto",
                  [] { throw crypto::Exception("Code PIN incorrect.", 160); },
                  R"(err:{"message":"Code PIN incorrect.","code":160})",
                  {"Cryptolib Exception.", "Message : Code PIN incorrect.", "Code : 160(0xa0)", "Crypto Exception.",
                   "Message : Code PIN incorrect."}},
        FrameCase{"crypto_negative_code",
                  [] { throw crypto::Exception("Cryptolib non initialisé.", -1); },
                  R"(err:{"message":"Cryptolib non initialisé.","code":-1})",
                  {"Cryptolib Exception.", "Message : Cryptolib non initialisé.", "Code : -1(0xffffffff)",
                   "Crypto Exception.", "Message : Cryptolib non initialisé."}},
        FrameCase{"plugin",
                  [] { throw PluginException("Chemin C:\\tmp \"x\"\nfin", 3); },
                  "err:{\"message\":\"Chemin C:\\\\tmp \\\"x\\\"\nfin\"}",
                  // The message's second line carries no prefix of its own.
                  {"Plugin Exception caught.", "Message : Chemin C:\\tmp \"x\""}},
        FrameCase{"standard",
                  [] { throw std::out_of_range("invalid unordered_map<K, T> key"); },
                  R"(err:{"message":"invalid unordered_map<K, T> key"})",
                  {"Exception caught.", "Message : invalid unordered_map<K, T> key"}},
        FrameCase{"anything_else",
                  [] { throw NotAStandardException{}; },
                  R"(err:{"message":"Standard Exception.","code":-42})",
                  {"Standard Exception."}}),
    caseName);

// With a callable that returns normally the frame writes no answer and the kept code stays valid.
TEST(ExceptionFrameSuccess, LeavesTheCodeAndTheResultAlone)
{
    testing_support::RecordingHost host;
    crypto::card().code().keep("1234");
    runInExceptionFrame(5, host.params(), [] {});
    EXPECT_FALSE(host.answer());
    EXPECT_TRUE(crypto::card().code().valid());
}

} // namespace

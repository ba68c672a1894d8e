#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using testing_support::caseName;

class Logger : public ::testing::Test {
protected:
    void TearDown() override { logger::clearConfig(); }
    std::string log() const { return testing_support::readFile(dir_ / "log.txt"); }
    void configure(bool info, bool debug) { logger::setConfig({"Kavo", dir_ / "log.txt", info, debug}); }

    testing_support::TempDir dir_;
};

TEST_F(Logger, SettingTheConfigurationEmptiesTheFile)
{
    testing_support::writeFile(dir_ / "log.txt", "old content\n");
    configure(true, true);
    EXPECT_EQ(log(), "");
}

TEST_F(Logger, LineFormat)
{
    configure(true, true);
    logger::info("Set parameter : {} = {}", "URL", "https://x");
    EXPECT_TRUE(std::regex_match(
        log(), std::regex(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7}\] INFO : Set parameter : URL = https://x\n)")))
        << log();
}

struct SwitchCase {
    const char* name;
    bool info;
    bool debug;
    const char* expected; // labels written, in order, for trace/debug/info/warn/error
};

class LoggerSwitches : public Logger, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(LoggerSwitches, DecideWhichLevelsAreWritten)
{
    configure(GetParam().info, GetParam().debug);
    logger::trace("t");
    logger::debug("d");
    logger::info("i");
    logger::warn("w");
    logger::error("e");
    std::string labels;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);)
        labels += line.substr(line.find("] ") + 2, 5) + ";";
    EXPECT_EQ(labels, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerSwitches,
    ::testing::Values(SwitchCase{"both_on", true, true, "TRACE;DEBUG;INFO ;WARN ;ERROR;"},
                      SwitchCase{"info_only", true, false, "TRACE;INFO ;WARN ;ERROR;"},
                      SwitchCase{"debug_without_info", false, true, "TRACE;WARN ;ERROR;"},
                      SwitchCase{"both_off", false, false, "TRACE;WARN ;ERROR;"}),
    caseName);

TEST_F(Logger, NothingIsWrittenWithoutConfiguration)
{
    configure(true, true);
    logger::clearConfig();
    logger::error("after shutdown");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(logger::currentConfig().name, "Kavo");
    EXPECT_TRUE(logger::currentConfig().path.empty());
}

TEST_F(Logger, MissingFolderWritesNothingAndDoesNotFail)
{
    logger::setConfig({"Kavo", dir_ / "absent" / "log.txt", true, true});
    logger::error("lost");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "absent"));
}

TEST_F(Logger, MultiLineMessagesKeepTheirLineBreaks)
{
    configure(true, true);
    logger::info("{}", "<a>\n<b/>\n</a>");
    EXPECT_TRUE(log().ends_with("INFO : <a>\n<b/>\n</a>\n")) << log();
}

// Texts of peers (a card library's NUL-padded fields, a binary body) keep the log a text file.
TEST_F(Logger, ControlBytesAreWrittenEscaped)
{
    configure(true, true);
    logger::info("({}) {}", 0, std::string("Linux\0\0", 7));
    logger::debug("{}", std::string("\x1f\x8b\x08\x1b[2J\t\r\n\x7f", 11));
    EXPECT_NE(log().find("INFO : (0) Linux\\x00\\x00\n"), std::string::npos) << log();
    EXPECT_NE(log().find("DEBUG: \\x1f\x8b\\x08\\x1b[2J\t\r\n\\x7f\n"), std::string::npos) << log();
    EXPECT_EQ(log().find('\0'), std::string::npos);
}

TEST_F(Logger, PrintfEntriesAreCutToTheirBuffer)
{
    configure(true, true);
    const std::string longText(400, 'x');
    logger::printfDebug("NameID : %s", longText.c_str());
    logger::printfError("Erreur lors de _CFGenerateUUID : %d \n", 1739);
    const std::string text = log();
    EXPECT_NE(text.find("DEBUG: NameID : " + std::string(255 - 9, 'x') + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Erreur lors de _CFGenerateUUID : 1739 \n\n"), std::string::npos);
}

TEST_F(Logger, PrintfDebugNeedsBothSwitches)
{
    configure(false, true);
    logger::printfDebug("hidden %d", 1);
    logger::printfTrace("shown %d", 2);
    EXPECT_EQ(log().find("hidden"), std::string::npos);
    EXPECT_NE(log().find("TRACE: shown 2"), std::string::npos);
}

} // namespace

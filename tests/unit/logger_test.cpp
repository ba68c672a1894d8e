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
        log(),
        std::regex(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7}\] INFO : Set parameter : URL = https://x\n)")))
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

TEST_F(Logger, ShutdownClosesTheFile)
{
    configure(true, true);
    logger::error("open");
    logger::clearConfig();
    // Nothing holds the deleted file any more: the folder's space is given back and nothing is written.
    std::filesystem::remove(dir_ / "log.txt");
    logger::error("after shutdown");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "log.txt"));
}

// The file stays open from one line to the next; what happens to it between two lines decides where the
// second one goes.
struct FileChange {
    const char* name;
    void (*change)(const std::filesystem::path& folder); // between the two lines
    const char* log;                                     // the log file's content afterwards
    const char* moved;                                   // "moved.txt"'s, when the change made it
};

void PrintTo(const FileChange& change, std::ostream* out) { *out << change.name; }

void deleteLog(const std::filesystem::path& folder) { std::filesystem::remove(folder / "log.txt"); }
void renameLog(const std::filesystem::path& folder)
{
    std::filesystem::rename(folder / "log.txt", folder / "moved.txt");
}
void replaceLog(const std::filesystem::path& folder)
{
    testing_support::writeFile(folder / "moved.txt", "other\n");
    std::filesystem::rename(folder / "moved.txt", folder / "log.txt");
}
void emptyLog(const std::filesystem::path& folder) { testing_support::writeFile(folder / "log.txt", ""); }

class LoggerFileChange : public Logger, public ::testing::WithParamInterface<FileChange> {};

TEST_P(LoggerFileChange, DecidesWhereTheNextLineGoes)
{
    configure(true, true);
    logger::error("first");
    GetParam().change(dir_.path());
    logger::error("second");

    // Each line as "LABEL: message;", without its time.
    const auto messages = [](const std::string& text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out += (line.find("] ") == std::string::npos ? line : line.substr(line.find("] ") + 2)) + ";";
        return out;
    };
    EXPECT_EQ(messages(log()), GetParam().log);
    if (GetParam().moved) {
        EXPECT_EQ(messages(testing_support::readFile(dir_ / "moved.txt")), GetParam().moved);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerFileChange,
    ::testing::Values(FileChange{"unchanged", [](const std::filesystem::path&) {}, "ERROR: first;ERROR: second;",
                                 nullptr},
                      FileChange{"deleted", deleteLog, "ERROR: second;", nullptr},
                      FileChange{"renamed", renameLog, "ERROR: second;", "ERROR: first;"},
                      FileChange{"replaced", replaceLog, "other;ERROR: second;", nullptr},
                      // Emptied by someone else: the next line lands at the new end, not after a gap.
                      FileChange{"emptied", emptyLog, "ERROR: second;", nullptr}),
    [](const auto& info) { return info.param.name; });

TEST_F(Logger, AFolderMadeLaterStartsTheLog)
{
    const auto folder = dir_ / "norel_soap";
    logger::setConfig({"Kavo", folder / "log.txt", true, true});
    logger::error("lost");
    std::filesystem::create_directory(folder);
    logger::error("kept");
    const std::string text = testing_support::readFile(folder / "log.txt");
    EXPECT_EQ(text.find("lost"), std::string::npos);
    EXPECT_TRUE(text.ends_with("ERROR: kept\n")) << text;
}

// The folder renamed and made again: the next line goes to a new file in the new folder.
TEST_F(Logger, AFolderRenamedAndMadeAgainGetsTheNextLine)
{
    const auto folder = dir_ / "norel_soap";
    std::filesystem::create_directory(folder);
    logger::setConfig({"Kavo", folder / "log.txt", true, true});
    logger::error("first");
    std::filesystem::rename(folder, dir_ / "moved");
    std::filesystem::create_directory(folder);
    logger::error("second");
    EXPECT_TRUE(testing_support::readFile(folder / "log.txt").ends_with("ERROR: second\n"));
    EXPECT_EQ(testing_support::readFile(dir_ / "moved" / "log.txt").find("second"), std::string::npos);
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

#include "core/process.h"
#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/file_write_faults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>

namespace {

using testing_support::caseName;

class Logger : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::process().seams.clock = [this] { return clock_; };
    }
    void TearDown() override { core::resetProcess(); }
    // A command waiting on a peer between two lines.
    void pause() { clock_ += std::chrono::seconds(2); }
    std::string log() const { return testing_support::readFile(dir_ / "log.txt"); }
    void configure(bool info, bool debug) { logger::setConfig({"Kavo", dir_ / "log.txt", info, debug}); }

    testing_support::TempDir dir_;
    std::chrono::system_clock::time_point clock_ = std::chrono::system_clock::now();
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

INSTANTIATE_TEST_SUITE_P(Cases, LoggerSwitches,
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

// Within a host call the file stays open from one line to the next; what happens to it while the call
// waits between two lines decides where the second one goes.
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
    const logger::HeldOpen call;
    logger::error("first");
    GetParam().change(dir_.path());
    pause();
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
    const logger::HeldOpen call;
    logger::error("first");
    std::filesystem::rename(folder, dir_ / "moved");
    std::filesystem::create_directory(folder);
    pause();
    logger::error("second");
    EXPECT_TRUE(testing_support::readFile(folder / "log.txt").ends_with("ERROR: second\n"));
    EXPECT_EQ(testing_support::readFile(dir_ / "moved" / "log.txt").find("second"), std::string::npos);
}

// Lines that follow each other closely (the hundreds of one command) do not look at the path: a log deleted
// among them takes the rest of the burst with it, and the next call, or the next line after a pause, makes
// the log again.
TEST_F(Logger, ALogDeletedWithinABurstIsMadeAgainAfterIt)
{
    configure(true, true);
    {
        const logger::HeldOpen call;
        logger::error("first");
        std::filesystem::remove(dir_ / "log.txt");
        logger::error("second");
    }
    {
        const logger::HeldOpen call;
        logger::error("third");
    }
    EXPECT_TRUE(log().ends_with("] ERROR: third\n")) << log();
    EXPECT_EQ(log().find("second"), std::string::npos);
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
    logger::printfLine(logger::PrintfLevel::debug, "NameID : %s", longText.c_str());
    logger::printfLine(logger::PrintfLevel::error, "Erreur lors de _CFGenerateUUID : %d \n", 1739);
    const std::string text = log();
    EXPECT_NE(text.find("DEBUG: NameID : " + std::string(255 - 9, 'x') + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Erreur lors de _CFGenerateUUID : 1739 \n\n"), std::string::npos);
}

TEST_F(Logger, PrintfLevelsFollowTheSwitches)
{
    configure(false, true);
    logger::printfLine(logger::PrintfLevel::debug, "hidden %d", 1);
    logger::printfLine(logger::PrintfLevel::trace, "shown %d", 2);
    logger::printfLine(logger::PrintfLevel::warn, "shown %d", 3);
    logger::printfLine(logger::PrintfLevel::error, "shown %d", 4);
    EXPECT_EQ(log().find("hidden"), std::string::npos);
    EXPECT_NE(log().find("TRACE: shown 2\n"), std::string::npos);
    EXPECT_NE(log().find("WARN : shown 3\n"), std::string::npos);
    EXPECT_NE(log().find("ERROR: shown 4\n"), std::string::npos);
}

// A host call opens the file once for all its lines and closes it when it ends; outside a call each line
// opens and closes it, so that nothing of the plug-in's holds the file between calls.
TEST_F(Logger, TheFileIsOpenForOneHostCallOnly)
{
    configure(true, true);
    const auto faults = testing_support::installFileWriteFaults();
    {
        const logger::HeldOpen call;
        logger::info("a");
        logger::info("b");
        {
            const logger::HeldOpen nested;
            logger::info("c");
        }
        logger::info("d");
    }
    EXPECT_EQ(faults->calls, (std::vector<std::string>{"open log.txt", "write log.txt", "write log.txt",
                                                       "write log.txt", "write log.txt", "close log.txt"}));
    faults->calls.clear();
    logger::info("e");
    logger::info("f");
    EXPECT_EQ(faults->calls, (std::vector<std::string>{"open log.txt", "write log.txt", "close log.txt", "open log.txt",
                                                       "write log.txt", "close log.txt"}));
    EXPECT_NE(log().find("INFO : f\n"), std::string::npos);
}

// How much of a line the disk took: all of it, a part of it, or nothing.
struct LineWrite {
    bool fails;
    std::size_t taken; // bytes written when it fails
};
constexpr LineWrite kWhole{false, 0};
LineWrite cutAfter(std::size_t bytes) { return {true, bytes}; }

struct FullDiskCase {
    const char* name;
    std::vector<LineWrite> lines; // "line 1", "line 2", ... in turn
    const char* log;              // the file afterwards, each line as "line N" without its prefix
};

void PrintTo(const FullDiskCase& test, std::ostream* out) { *out << test.name; }

class LoggerFullDisk : public Logger, public ::testing::WithParamInterface<FullDiskCase> {};

// A line the disk cut is ended before the next one, so that each later line stays whole on its own.
TEST_P(LoggerFullDisk, NextLineStartsOnItsOwn)
{
    configure(true, true);
    const auto fixed = std::chrono::sys_days(std::chrono::year(2026) / 3 / 2) + std::chrono::hours(9);
    core::process().seams.clock = [fixed] { return std::chrono::system_clock::time_point(fixed); };
    const std::string prefix = "[2026-03-02 09:00:00.0000000] ERROR: ";
    for (std::size_t n = 0; n < GetParam().lines.size(); ++n) {
        // Each line outside a call opens the file through the table of the moment: open, write, close.
        const LineWrite write = GetParam().lines[n];
        testing_support::installFileWriteFaults(write.fails ? 2 : 0,
                                                std::make_error_code(std::errc::no_space_on_device), write.taken);
        logger::error("line {}", n + 1);
    }
    std::string text = log();
    for (std::size_t at; (at = text.find(prefix)) != std::string::npos;)
        text.erase(at, prefix.size());
    EXPECT_EQ(text, GetParam().log);
}

// A line is its 37-byte prefix, "line N" and its break: 40 bytes take the prefix and "lin".
INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerFullDisk,
    ::testing::Values(FullDiskCase{"room", {kWhole, kWhole}, "line 1\nline 2\n"},
                      FullDiskCase{"cut_then_room", {cutAfter(40), kWhole}, "lin\nline 2\n"},
                      FullDiskCase{"refused_whole_then_room", {cutAfter(0), kWhole}, "line 2\n"},
                      FullDiskCase{"cut_then_still_full", {cutAfter(40), cutAfter(0), kWhole}, "lin\nline 3\n"},
                      FullDiskCase{"cut_twice", {cutAfter(40), cutAfter(1 + 37 + 2), kWhole}, "lin\nli\nline 3\n"},
                      FullDiskCase{"only_the_break_written", {cutAfter(40), cutAfter(1), kWhole}, "lin\nline 3\n"}),
    caseName);

// What can stand at the log's path instead of a file.
struct NotAFile {
    const char* name;
    void (*make)(const std::filesystem::path& log, const std::filesystem::path& elsewhere);
};

void PrintTo(const NotAFile& test, std::ostream* out) { *out << test.name; }

void namedPipe(const std::filesystem::path& log, const std::filesystem::path&)
{
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
}
void linkToAFile(const std::filesystem::path& log, const std::filesystem::path& elsewhere)
{
    testing_support::writeFile(elsewhere, "kept\n");
    std::filesystem::create_symlink(elsewhere, log);
}
void linkToNothing(const std::filesystem::path& log, const std::filesystem::path& elsewhere)
{
    std::filesystem::create_symlink(elsewhere, log);
}
void folder(const std::filesystem::path& log, const std::filesystem::path&) { std::filesystem::create_directory(log); }

class LoggerNotAFile : public Logger, public ::testing::WithParamInterface<NotAFile> {};

// The plug-in goes on without its log, as when the folder is missing: nothing waits on a pipe, nothing is
// written through a link (its target, any file of the user's, is neither emptied nor written). Once a file
// can be made there again, the next line makes it.
TEST_P(LoggerNotAFile, IsLeftAloneAndTheLogComesBackAfterIt)
{
    const auto path = dir_ / "log.txt";
    const auto elsewhere = dir_ / "elsewhere.txt";
    GetParam().make(path, elsewhere);
    configure(true, true);
    {
        const logger::HeldOpen call;
        logger::error("lost");
    }
    logger::error("lost too");
    if (std::filesystem::exists(elsewhere)) {
        EXPECT_EQ(testing_support::readFile(elsewhere), "kept\n");
    }

    std::filesystem::remove(path);
    logger::error("kept");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(log().find("lost"), std::string::npos);
    EXPECT_TRUE(log().ends_with("ERROR: kept\n")) << log();
}

INSTANTIATE_TEST_SUITE_P(Cases, LoggerNotAFile,
                         ::testing::Values(NotAFile{"named_pipe", namedPipe}, NotAFile{"link_to_a_file", linkToAFile},
                                           NotAFile{"link_to_nothing", linkToNothing}, NotAFile{"folder", folder}),
                         caseName);

// A pipe someone reads: the plug-in may open it without waiting, and still writes nothing to it.
TEST_F(Logger, NamedPipeWithAReaderGetsNothing)
{
    const auto path = dir_ / "log.txt";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    configure(true, true);
    logger::error("lost");
    char byte = 0;
    // Nothing to read: no writer (-1), or one that came and went without a byte (0).
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written to the pipe";
    ::close(reader);
}

} // namespace

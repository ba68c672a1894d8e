// Reading the apCV file through scripted exchanges: every command the card gets is checked in order,
// and the card's responses come from the script.

#include "contactless/apcv_file.h"
#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::caseName;

using contactless::Apdu;
using namespace std::chrono_literals;

// A clock that moves only when a test moves it.
struct TestClock {
    // Starts at the clock's epoch; card handlers add to it so that each command takes time.
    std::chrono::steady_clock::time_point now{};
    contactless::MonotonicClock function()
    {
        // Captures this, so the function always reads the current now and the TestClock must
        // outlive the reading.
        return [this] { return now; };
    }
};

struct Exchange {
    std::string command; // hexadecimal, blanks ignored
    // Same form as the command: data, then the two status bytes; it may be empty or a single byte
    // to test answers that are too short.
    std::string response;
};

Apdu hex(const std::string& text)
{
    Apdu bytes;
    std::string digits;
    for (const char c : text)
        if (c != ' ')
            digits += c;
    // Blanks are dropped and pairs of digits become bytes; an odd last digit is ignored, e.g. "90
    // 0" gives only 0x90.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string hexText(const Apdu& bytes)
{
    std::string text;
    for (const auto byte : bytes)
        text += fmt::format("{:02X}", byte);
    return text;
}

// The file's bytes: their value follows their offset, so that a misplaced chunk shows.
std::string fileOf(std::size_t size)
{
    std::string file;
    for (std::size_t i = 0; i < size; ++i)
        file += static_cast<char>((i * 7 + 3) % 256);
    return file;
}

// Bytes [offset, offset + length) of the file, then the status.
std::string chunk(std::size_t offset, std::size_t length, const std::string& status = "9000")
{
    // The pattern is built up to the chunk's end and its head skipped, so chunk(255, 45) is bytes
    // 255 to 299 of fileOf(300).
    const std::string file = fileOf(offset + length);
    return hexText(Apdu(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end())) + status;
}

const std::string kSelectApplication = "00A4040C09D25000000241504356";
const std::string kSelectFile = "00A40200EF";

// Puts both selections, each answered 9000, before the reads and in that order.
std::vector<Exchange> selected(std::vector<Exchange> reads)
{
    reads.insert(reads.begin(), {{kSelectApplication, "9000"}, {kSelectFile, "9000"}});
    return reads;
}

// Plays the script: a command out of order or past its end fails the test.
class ScriptedCard {
public:
    explicit ScriptedCard(std::vector<Exchange> script) : script_(std::move(script)) {}

    Apdu operator()(const Apdu& command)
    {
        // A command past the end of the script throws std::logic_error instead of returning a
        // response.
        if (next_ >= script_.size())
            throw std::logic_error("unexpected command " + hexText(command));
        const Exchange& exchange = script_[next_++];
        // Both sides go through hexText, so blanks in the script do not matter; next_ is already
        // advanced, so commands are numbered from 1.
        EXPECT_EQ(hexText(command), hexText(hex(exchange.command))) << "command " << next_;
        return hex(exchange.response);
    }
    // Checked after each reading so that a reader that stops early, leaving exchanges unused,
    // fails the test.
    bool finished() const { return next_ == script_.size(); }

private:
    std::vector<Exchange> script_;
    std::size_t next_ = 0;
};

struct ReadCase {
    const char* name;
    std::vector<Exchange> script;
    std::size_t size;  // of the file read, when it succeeds
    std::string error; // else the failure's message
};

class ApcvReading : public ::testing::Test {
protected:
    // The log goes to this test's own temporary directory, so nfcLines sees only this test's
    // lines.
    void SetUp() override { logger::setConfig({"Kavo", dir_ / "log.txt", true, false}); }
    void TearDown() override { logger::clearConfig(); }

    std::vector<std::string> nfcLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(testing_support::readFile(dir_ / "log.txt"));
        for (std::string line; std::getline(in, line);)
            if (const auto at = line.find("NFC:"); at != std::string::npos)
                lines.push_back(line.substr(at));
        return lines;
    }

    std::string read(const contactless::Transmit& card, contactless::ReadLimits limits = {})
    {
        // The fixture's clock is passed, so a card that advances clock_.now makes the reading take
        // that long.
        return contactless::readApcvFile(card, clock_.function(), limits);
    }

    testing_support::TempDir dir_;
    TestClock clock_;
};

class ApcvFile : public ApcvReading, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ApcvFile, FollowsTheCardsAnswers)
{
    ScriptedCard card(GetParam().script);
    try {
        // std::ref makes the reader call this very card, so finished() sees how far the script
        // went.
        const std::string content = read(std::ref(card));
        // Reached only when nothing was thrown, so a case that expects an error fails here.
        EXPECT_TRUE(GetParam().error.empty()) << "expected " << GetParam().error;
        EXPECT_EQ(content, fileOf(GetParam().size));
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), GetParam().error);
    }
    // Whether the reading succeeds or fails, every scripted exchange must have been used.
    EXPECT_TRUE(card.finished());
}

// P1 and P2 of each READ BINARY carry the offset, and Ne FF asks for 255 bytes: the reads go to
// 0000, 00FF (255) and 01FE (510). A chunk shorter than asked ends the file, as 45 bytes do at
// 255. After 6C10 the read at offset 0 is repeated with Ne 10, and that length is kept: offsets 0,
// 16 and 32, where 8 bytes end a 40-byte file.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, ApcvFile,
    ::testing::Values(
        ReadCase{"file_of_300_bytes", selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", chunk(255, 45)}}), 300,
                 ""},
        ReadCase{"multiple_of_255_ends_on_6B00",
                 selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", chunk(255, 255)}, {"00B001FEFF", "6B00"}}),
                 510, ""},
        // ISO 7816-4 cards end the file with 62 82, the data of the last read valid.
        ReadCase{"6282_with_the_last_chunk",
                 selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", chunk(255, 45, "6282")}}), 300, ""},
        ReadCase{"6282_without_data_where_the_file_ends",
                 selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", chunk(255, 255)}, {"00B001FEFF", "6282"}}),
                 510, ""},
        ReadCase{"6282_with_a_whole_chunk", selected({{"00B00000FF", chunk(0, 255, "6282")}}), 255, ""},
        ReadCase{"6281_is_refused", selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", chunk(255, 45, "6281")}}),
                 0, "READ BINARY échoué à offset 255: SW=62 81"},
        ReadCase{"6C_repeats_the_read_with_its_length",
                 selected({{"00B00000FF", "6C10"},
                           {"00B0000010", chunk(0, 16)},
                           {"00B0001010", chunk(16, 16)},
                           {"00B0002010", chunk(32, 8)}}),
                 40, ""},
        ReadCase{"empty_file", selected({{"00B00000FF", "9000"}}), 0, ""},
        ReadCase{"nothing_at_offset_0", selected({{"00B00000FF", "6B00"}}), 0, ""},
        ReadCase{"61_accepted_on_both_selects",
                 {{kSelectApplication, "6110"}, {kSelectFile, "61FF"}, {"00B00000FF", chunk(0, 3)}},
                 3,
                 ""},
        ReadCase{
            "select_application_refused", {{kSelectApplication, "6A82"}}, 0, "SELECT APPLICATION échoué: SW=6A 82"},
        ReadCase{"select_application_9001", {{kSelectApplication, "9001"}}, 0, "SELECT APPLICATION échoué: SW=90 01"},
        ReadCase{"select_file_refused",
                 {{kSelectApplication, "9000"}, {kSelectFile, "6A82"}},
                 0,
                 "SELECT FILE échoué: SW=6A 82"},
        ReadCase{"read_refused_after_a_chunk", selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", "6982"}}), 0,
                 "READ BINARY échoué à offset 255: SW=69 82"},
        ReadCase{"read_90_01", selected({{"00B00000FF", "9001"}}), 0, "READ BINARY échoué à offset 0: SW=90 01"},
        ReadCase{"read_6C00", selected({{"00B00000FF", "6C00"}}), 0, "READ BINARY échoué à offset 0: SW=6C 00"},
        ReadCase{"read_6B01", selected({{"00B00000FF", "6B01"}}), 0, "READ BINARY échoué à offset 0: SW=6B 01"},
        ReadCase{"read_61_is_not_accepted", selected({{"00B00000FF", "6110"}}), 0,
                 "READ BINARY échoué à offset 0: SW=61 10"},
        ReadCase{"6C_asking_again_for_the_same_length", selected({{"00B00000FF", "6C10"}, {"00B0000010", "6C10"}}), 0,
                 "READ BINARY échoué à offset 0: SW=6C 10"},
        ReadCase{"select_application_one_byte",
                 {{kSelectApplication, "90"}},
                 0,
                 "SELECT APPLICATION échoué: réponse trop courte (1 octet)"},
        ReadCase{"select_file_nothing",
                 {{kSelectApplication, "9000"}, {kSelectFile, ""}},
                 0,
                 "SELECT FILE échoué: réponse trop courte (0 octet)"},
        ReadCase{"read_one_byte", selected({{"00B00000FF", chunk(0, 255)}, {"00B000FFFF", "90"}}), 0,
                 "READ BINARY échoué à offset 255: réponse trop courte (1 octet)"}),
    caseName);

TEST_F(ApcvReading, LogsEachReadAndTheTotal)
{
    ScriptedCard card(selected({{"00B00000FF", "6C10"}, {"00B0000010", chunk(0, 16)}, {"00B0001010", chunk(16, 2)}}));
    // Log lines show P2 and the status bytes in decimal, so 6C10 appears as SW1=108 SW2=16, and
    // the total counts data only: 16 + 2 = 18.
    read(std::ref(card));
    EXPECT_EQ(nfcLines(), (std::vector<std::string>{
                              "NFC:Application sélectionnée",
                              "NFC:Fichier sélectionné",
                              "NFC:READ P1=0 P2=0 Ne=255",
                              "NFC:RCV 0 SW1=108 SW2=16",
                              "NFC:READ P1=0 P2=0 Ne=16",
                              "NFC:RCV 16 SW1=144 SW2=0",
                              "NFC:READ P1=0 P2=16 Ne=16",
                              "NFC:RCV 2 SW1=144 SW2=0",
                              "NFC:Lecture terminée : 18 octets",
                          }));
}

// READ BINARY addresses offsets up to 32767 only: a card that never stops must not make the reader wrap
// around to offset 0 and loop for ever.
TEST_F(ApcvReading, StopsWhereReadBinaryCannotAddressTheFile)
{
    std::vector<std::size_t> offsets;
    const auto endless = [&offsets](const Apdu& command) {
        // Both SELECTs (INS A4) get 9000, and every read gets as many bytes as its Ne asks, so the
        // file never ends.
        if (command[1] == 0xA4)
            return Apdu{0x90, 0x00};
        offsets.push_back(static_cast<std::size_t>(command[2]) * 256 + command[3]);
        Apdu response(command[4], 0x41);
        response.insert(response.end(), {0x90, 0x00});
        return response;
    };
    try {
        read(endless);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        // Reads of 255 bytes reach offset 128 * 255 = 32640; the next offset, 32895, is past
        // 32767, so no 130th read is sent.
        EXPECT_STREQ(e.what(), "READ BINARY échoué à offset 32895: offset au-delà de 32767");
    }
    ASSERT_EQ(offsets.size(), 129u);
    EXPECT_EQ(offsets.back(), 32640u) << "P1 carries the offset's high byte";
}

struct EndlessCase {
    const char* name;
    // The answer to each READ BINARY, by the command's Ne.
    Apdu (*answer)(std::uint8_t expected);
    std::chrono::milliseconds perCommand; // how long the card takes to answer
    std::string error;
    std::size_t commands; // sent before the reading stopped, both selections included
};

class ApcvEndless : public ApcvReading, public ::testing::WithParamInterface<EndlessCase> {};

// Cards that never end their file, or answer ever so slowly: the reading stops at its limits.
TEST_P(ApcvEndless, StopsAtTheReadingsLimits)
{
    std::size_t commands = 0;
    // Every command, selections included, is counted and moves the test clock by perCommand before
    // it is answered.
    const auto card = [this, &commands](const Apdu& command) {
        ++commands;
        clock_.now += GetParam().perCommand;
        return command[1] == 0xA4 ? Apdu{0x90, 0x00} : GetParam().answer(command[4]);
    };
    try {
        read(card);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), GetParam().error);
    }
    EXPECT_EQ(commands, GetParam().commands);
}

// The first two cards answer each read at offset 0 with 6C and a different length, so only the
// command cap stops them: 2 selections + 510 reads = 512. The one-byte card costs one 6C, then 509
// one-byte reads, which puts the offset at 509. At a second per answer, 15 commands fill 15 s: 13
// reads after the selections make 13 * 255 = 3315.
INSTANTIATE_TEST_SUITE_P(
    Cards, ApcvEndless,
    ::testing::Values(EndlessCase{"6C_lengths_in_turn",
                                  [](std::uint8_t expected) {
                                      // Asked for 16 bytes it names 32, and otherwise 16, so Ne
                                      // alternates and never repeats the length just named.
                                      return Apdu{0x6C, expected == 0x10 ? std::uint8_t{0x20} : std::uint8_t{0x10}};
                                  },
                                  1ms, "READ BINARY échoué à offset 0: lecture arrêtée après 512 commandes", 512},
                      EndlessCase{"6C_FF_then_6C_10",
                                  [](std::uint8_t expected) {
                                      // Asked for 255 bytes it names 16, and otherwise 255, so Ne
                                      // swings back and forth between FF and 10.
                                      return Apdu{0x6C, expected == 0xFF ? std::uint8_t{0x10} : std::uint8_t{0xFF}};
                                  },
                                  1ms, "READ BINARY échoué à offset 0: lecture arrêtée après 512 commandes", 512},
                      // Asked for 255 bytes it names one, then gives one byte per read.
                      EndlessCase{"one_byte_at_a_time",
                                  [](std::uint8_t expected) {
                                      return expected == 1 ? Apdu{0x41, 0x90, 0x00} : Apdu{0x6C, 0x01};
                                  },
                                  1ms, "READ BINARY échoué à offset 509: lecture arrêtée après 512 commandes", 512},
                      EndlessCase{"a_second_per_answer",
                                  [](std::uint8_t expected) {
                                      Apdu response(expected, 0x41);
                                      response.insert(response.end(), {0x90, 0x00});
                                      return response;
                                  },
                                  1s, "READ BINARY échoué à offset 3315: lecture arrêtée après 15 s", 15}),
    caseName);

TEST_F(ApcvReading, ALimitReachedDuringTheSelectionsNamesThem)
{
    const auto slow = [this](const Apdu&) {
        // A single answer already goes past 15 s, and the expected message names SELECT FILE, not
        // READ BINARY.
        clock_.now += 20s;
        return Apdu{0x90, 0x00};
    };
    try {
        read(slow);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SELECT FILE échoué: lecture arrêtée après 15 s");
    }
}

// The limits bound the reading, not a large file a card delivers in good time.
TEST_F(ApcvReading, ALargeFileOfASlowCardIsReadWithinTheLimits)
{
    constexpr std::size_t kSize = 30000;
    // 30000 bytes take 117 full reads and a last one of 165 bytes: 120 commands with the
    // selections, 12 s at 100 ms each, within 15 s and 512 commands.
    const auto card = [this](const Apdu& command) {
        clock_.now += 100ms;
        if (command[1] == 0xA4)
            return Apdu{0x90, 0x00};
        const std::size_t offset = command[2] * 256u + command[3];
        return offset >= kSize ? Apdu{0x6B, 0x00} : hex(chunk(offset, std::min<std::size_t>(255, kSize - offset)));
    };
    EXPECT_EQ(read(card), fileOf(kSize));
}

} // namespace

// Command 31 as the host runs it: the plug-in reads a virtual apCV card (apcv-card) through pcscd and
// the vpcd reader driver, each test with a pcscd of its own.

#include "tests/support/case_names.h"
#include "tests/support/host_runner.h"
#include "tests/support/texts.h"
#include "tests/support/virtual_reader.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The reader every reading test passes to command 31.
constexpr const char* kReader = VirtualReader::kName;
constexpr const char* kOtherSlot = "Kavo Virtual PCD 00 01"; // vpcd's second slot, never given a card

// The scenario's file as Base64 of the bytes (i * 7 + 3) mod 256, and those bytes.
std::string fileBytes(std::size_t size)
{
    // Step 7 is odd, so any 256 consecutive bytes take every value once: 0 gives 3, 1 gives 10,
    // and 37 gives 6 (262 mod 256). A chunk that is lost, read twice or misplaced therefore
    // changes the result.
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

// Standard Base64: three bytes make four characters, and a short last group is padded with '='.
// For example, the bytes 3 and 10 form the group 0x030A00 and give "Awo=".
std::string base64(const std::string& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Casting to unsigned char first stops bytes from 0x80 up from sign-extending into the
        // group's upper bits.
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string scenarioWithFile(const std::string& bytes, const std::string& more = "")
{
    // The extra text is added as more top-level keys: "Vitale" with "insert_after_ms": 500 gives
    // {"file": {"base64": "Vml0YWxl"}, "insert_after_ms": 500}.
    return R"({"file": {"base64": ")" + base64(bytes) + R"("})" + (more.empty() ? "" : ", " + more) + "}";
}

// The bytes behind the answer's text: each character must stand for one byte.
std::string bytesOf(const std::string& utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
        } else if ((lead & 0xE0) == 0xC0 && lead <= 0xC3 && i + 1 < utf8.size()) {
            // Only lead bytes up to 0xC3 are decoded, since they carry code points up to U+00FF.
            // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            bytes += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            // A longer character, or a lead byte at the very end, fails the test; the bytes
            // returned so far then fail the comparison too.
            ADD_FAILURE() << "character above U+00FF at " << i;
            return bytes;
        }
    }
    return bytes;
}

std::string errorAnswer(const std::string& message)
{
    // The compact text of an error answer, with its message after the "PCSC Error : " prefix.
    return R"({"message":"PCSC Error : )" + message + R"(","status":"error"})";
}

// Each test gets its own user profile and virtual reader. Members are built before the test body
// runs, so a card made in a test can take the reader.
class Contactless : public ::testing::Test {
protected:
    HostResult run(const std::vector<std::string>& lines)
    {
        HostOptions options;
        // The host logs under this profile, which is where nfcLines() reads its messages.
        options.env["USERPROFILE"] = profile.path().string();
        reader.addTo(options);
        auto result = runScript(lines, options);
        // These checks are non-fatal, so the test still inspects the answers of a failed run. One
        // answer is expected for each script line.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.answers.size(), lines.size()) << result.out << result.err;
        return result;
    }

    // The reading's log lines, without their time.
    std::vector<std::string> nfcLines() const
    {
        std::vector<std::string> lines;
        // Keeps the log's order, because the tests compare the lines one by one.
        for (const auto& message : profile.logMessages())
            if (message.find("NFC:") != std::string::npos)
                lines.push_back(message);
        return lines;
    }

    UserProfile profile;
    VirtualReader reader;
};

// 300 bytes take one full read of 255 and a short read of 45 at offset 255 (P1=0, P2=255). SW1=144
// SW2=0 is 90 00 in decimal.
TEST_F(Contactless, ReadsA300ByteFileIn255Then45Bytes)
{
    const std::string file = fileBytes(300);
    VirtualCard card(reader, scenarioWithFile(file));
    const auto result = run({call(31, kReader, 5000)});
    const Json::Value answer = result.json(0);
    EXPECT_EQ(answer["status"], "ok") << compact(answer);
    EXPECT_EQ(bytesOf(answer["data"].asString()), file);
    EXPECT_EQ(nfcLines(), (std::vector<std::string>{
                              "INFO : NFC:Application sélectionnée",
                              "INFO : NFC:Fichier sélectionné",
                              "INFO : NFC:READ P1=0 P2=0 Ne=255",
                              "INFO : NFC:RCV 255 SW1=144 SW2=0",
                              "INFO : NFC:READ P1=0 P2=255 Ne=255",
                              "INFO : NFC:RCV 45 SW1=144 SW2=0",
                              "INFO : NFC:Lecture terminée : 300 octets",
                          }));
    EXPECT_NE(result.out.find("Connecté avec protocole T=1\nTransaction exclusive ouverte\n"), std::string::npos)
        << result.out;
    // The card is left unpowered once read.
    const auto trace = card.trace();
    // This is the second read, asking 255 bytes at offset 255 and getting 45. PowerOff must follow
    // it in the trace.
    const auto lastRead = std::find(trace.begin(), trace.end(), R"(Apdu command="00B000FFFF" length=45 status="9000")");
    ASSERT_NE(lastRead, trace.end()) << card.errors();
    EXPECT_NE(std::find(lastRead, trace.end(), "PowerOff"), trace.end());
}

// 510 bytes are exactly two full reads, so no short read ends the file. A third read at offset 510
// (P1=1, P2=254, since 1 * 256 + 254 = 510) gets no data and SW1=107, and the reading ends there.
TEST_F(Contactless, AFileOf510BytesEndsOnTheRefusalOfOffset510)
{
    const std::string file = fileBytes(510);
    VirtualCard card(reader, scenarioWithFile(file));
    const auto result = run({call(31, kReader, 5000)});
    EXPECT_EQ(bytesOf(result.json(0)["data"].asString()), file);
    const auto lines = nfcLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"INFO : NFC:READ P1=1 P2=254 Ne=255", "INFO : NFC:RCV 0 SW1=107 SW2=0",
                                        "INFO : NFC:Lecture terminée : 510 octets"}));
}

// The card answers the first read with 6C10 (SW1=108, SW2=16). The read is repeated with Ne=16,
// and 16 stays the length: reads go at offsets 0, 16 and 32, and the last gets only 8 of the 40
// bytes, which ends the file.
TEST_F(Contactless, A6CAnswerRepeatsTheReadWithTheLengthItGives)
{
    const std::string file = fileBytes(40);
    VirtualCard card(reader,
                     scenarioWithFile(file, R"("read_binary": [{"offset": 0, "expected": 255, "response": "6C10"}])"));
    const auto result = run({call(31, kReader, 5000)});
    EXPECT_EQ(bytesOf(result.json(0)["data"].asString()), file);
    const auto lines = nfcLines();
    const std::vector<std::string> reads{
        "INFO : NFC:READ P1=0 P2=0 Ne=255",        "INFO : NFC:RCV 0 SW1=108 SW2=16",
        "INFO : NFC:READ P1=0 P2=0 Ne=16",         "INFO : NFC:RCV 16 SW1=144 SW2=0",
        "INFO : NFC:READ P1=0 P2=16 Ne=16",        "INFO : NFC:RCV 16 SW1=144 SW2=0",
        "INFO : NFC:READ P1=0 P2=32 Ne=16",        "INFO : NFC:RCV 8 SW1=144 SW2=0",
        "INFO : NFC:Lecture terminée : 40 octets",
    };
    // The two selection lines come first and are skipped.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), reads);
}

// Text of exactly `size` bytes of UTF-8, characters of two, three and four bytes among them, so that
// reads of 255 bytes cut some of them in two.
std::string utf8Text(std::size_t size)
{
    // The pattern is 24 bytes, so 300 bytes take 12 patterns and 12 dots. The first read of 255
    // bytes (10 patterns plus 15 bytes) stops 3 bytes into the four-byte character.
    const std::string pattern = "Assur\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 Vitale ";
    std::string text;
    // Whole patterns are added while they fit, and dots pad the text to exactly size bytes.
    while (text.size() + pattern.size() <= size)
        text += pattern;
    return text + std::string(size - text.size(), '.');
}

// How a card ends its file and answers selections: as our phones do (90 00 on the last, short, read and
// 6B 00 past the end) or in ISO 7816-4's other ways; and vsmartcard's own emulator, an independent card.
struct CardKind {
    const char* name;
    const char* options; // of the scenario
    // When set, vsmartcard's emulator is given the file itself, and options goes unused.
    bool vicc = false;
};

// Each of these five kinds is run with three sizes and both contents in fileCases().
const CardKind kCardKinds[] = {
    {"ends_with_9000", ""},
    {"ends_with_6282", R"("short_read_status": "6282")"},
    {"ends_with_6282_without_data", R"("past_end_status": "6282")"},
    {"iso_with_control_information",
     R"("short_read_status": "6282", "past_end_status": "6282", "file_control_information": true)"},
    {"vicc", "", true},
};

struct FileCase {
    CardKind card;
    std::size_t size;
    bool binary;
};

// Lets gtest print a case readably in failure messages.
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.card.name << " " << c.size << (c.binary ? " binary" : " utf8");
}

// Builds names such as ends_with_9000_300_binary, made only of letters, digits and underscores, as
// gtest requires.
std::string fileCaseName(const ::testing::TestParamInfo<FileCase>& info)
{
    return std::string(info.param.card.name) + "_" + std::to_string(info.param.size) +
           (info.param.binary ? "_binary" : "_utf8");
}

// 5 kinds × 3 sizes × 2 contents give 30 cases. 300 ends on a short read, 510 is exactly two full
// reads, and 1000 is three full reads and 235 bytes.
std::vector<FileCase> fileCases()
{
    std::vector<FileCase> cases;
    for (const CardKind& card : kCardKinds)
        for (const std::size_t size : {300u, 510u, 1000u})
            for (const bool binary : {true, false})
                cases.push_back({card, size, binary});
    return cases;
}

class ContactlessFile : public Contactless, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ContactlessFile, IsReadWholeWhicheverWayTheCardEndsIt)
{
    const FileCase& c = GetParam();
    // Only one of the two optionals is filled, so each case builds only the card its kind names.
    const std::string file = c.binary ? fileBytes(c.size) : utf8Text(c.size);
    std::optional<VirtualCard> ours;
    std::optional<ViccCard> vicc;
    if (c.card.vicc)
        vicc.emplace(reader, file);
    else
        ours.emplace(reader, scenarioWithFile(file, c.card.options));
    const Json::Value answer = run({call(31, kReader, 5000)}).json(0);
    ASSERT_EQ(answer["status"], "ok") << compact(answer) << (vicc ? vicc->errors() : ours->errors());
    // Binary data comes back as one character per byte and is decoded before the comparison, while
    // UTF-8 text comes back as it was.
    if (c.binary)
        EXPECT_EQ(bytesOf(answer["data"].asString()), file);
    else
        EXPECT_EQ(answer["data"].asString(), file);
    const auto lines = nfcLines();
    ASSERT_FALSE(lines.empty());
    // Whichever way the card ends the file, the last log line reports the full size.
    EXPECT_EQ(lines.back(), "INFO : NFC:Lecture terminée : " + std::to_string(c.size) + " octets");
}

INSTANTIATE_TEST_SUITE_P(Cards, ContactlessFile, ::testing::ValuesIn(fileCases()), fileCaseName);

TEST_F(Contactless, A6282AnswerEndsTheFileWithItsData)
{
    const std::string file = fileBytes(300);
    // Here the short last read carries its 45 bytes with SW1=98 SW2=130 (62 82 in decimal), and no
    // read past the end follows.
    VirtualCard card(reader, scenarioWithFile(file, R"("short_read_status": "6282")"));
    const auto result = run({call(31, kReader, 5000)});
    EXPECT_EQ(bytesOf(result.json(0)["data"].asString()), file);
    const auto lines = nfcLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"INFO : NFC:READ P1=0 P2=255 Ne=255", "INFO : NFC:RCV 45 SW1=98 SW2=130",
                                        "INFO : NFC:Lecture terminée : 300 octets"}));
}

// Cards that never end their file: the reading stops at its limit on the commands sent (or, on a machine
// slow enough, on its time) and the card is released.
struct EndlessCase {
    const char* name;
    // The scenario's read_binary answers, which never let the reading reach the end of the file.
    const char* reads;
    const char* offset; // where the reading stopped when it reached the count
};

class ContactlessEndless : public Contactless, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(ContactlessEndless, StopsAtTheReadingsLimit)
{
    // The file is 600 bytes, but the answers in reads keep the reading from ever reaching its end.
    VirtualCard card(reader, scenarioWithFile(fileBytes(600), GetParam().reads));
    const auto result = run({call(31, kReader, 5000)});
    const Json::Value answer = result.json(0);
    const std::string message = answer["message"].asString();
    // Either limit may end the reading: 512 commands, in which case the message names the offset
    // reached, or 15 seconds.
    EXPECT_TRUE(message == std::string("PCSC Error : READ BINARY échoué à offset ") + GetParam().offset +
                               ": lecture arrêtée après 512 commandes" ||
                message.ends_with(": lecture arrêtée après 15 s"))
        << compact(answer);
    const auto trace = card.trace();
    // Every APDU in the trace counts toward the limit, so there can be at most 512. The last trace
    // entry must power the card off.
    EXPECT_LE(std::count_if(trace.begin(), trace.end(), [](const auto& line) { return line.starts_with("Apdu"); }),
              512);
    EXPECT_EQ(trace.back(), "PowerOff") << "released";
}

// The first case alternates 6C lengths, and the second sends back 255, which again gets 6C10; both
// loop at offset 0 without data. In the third, 2 selections, the read answered with 6C01 and 509
// one-byte reads make 512 commands, so the reading stops at offset 509.
INSTANTIATE_TEST_SUITE_P(
    Cards, ContactlessEndless,
    ::testing::Values(EndlessCase{"6C_lengths_in_turn",
                                  R"("read_binary": [{"offset": 0, "expected": 255, "response": "6C10"},
                                                     {"offset": 0, "expected": 16, "response": "6C20"},
                                                     {"offset": 0, "expected": 32, "response": "6C10"}])",
                                  "0"},
                      EndlessCase{"6C_FF_then_6C_10",
                                  R"("read_binary": [{"offset": 0, "expected": 255, "response": "6C10"},
                                                     {"offset": 0, "expected": 16, "response": "6CFF"}])",
                                  "0"},
                      // Asked for 255 bytes it names one, then gives the file a byte per read.
                      EndlessCase{"one_byte_at_a_time",
                                  R"("read_binary": [{"offset": 0, "expected": 255, "response": "6C01"}])", "509"}),
    caseName);

// A scenario that refuses one step, and the message expected after the "PCSC Error : " prefix.
struct RefusalCase {
    const char* name;
    const char* scenario;
    const char* message;
};

class ContactlessRefusal : public Contactless, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ContactlessRefusal, AnswersTheFailedStep)
{
    VirtualCard card(reader, GetParam().scenario);
    const auto result = run({call(31, kReader, 5000)});
    // The whole answer is compared, so both the status and the message must match.
    EXPECT_EQ(compact(result.json(0)), errorAnswer(GetParam().message)) << card.errors();
}

// The last case answers a selection with one byte, fewer than the two status bytes a card response
// ends with.
INSTANTIATE_TEST_SUITE_P(
    Steps, ContactlessRefusal,
    ::testing::Values(RefusalCase{"select_application", R"({"select_application": "6A82"})",
                                  "SELECT APPLICATION échoué: SW=6A 82"},
                      RefusalCase{"select_file", R"({"select_file": "6A82"})", "SELECT FILE échoué: SW=6A 82"},
                      RefusalCase{"read_binary", R"({"file": "x", "read_binary": [{"offset": 0, "response": "6982"}]})",
                                  "READ BINARY échoué à offset 0: SW=69 82"},
                      RefusalCase{"response_without_status", R"({"select_application": "90"})",
                                  "SELECT APPLICATION échoué: réponse trop courte (1 octet)"}),
    caseName);

TEST_F(Contactless, AnUnknownReaderIsAnError)
{
    // The run must still exit with 0: an unknown reader gives an error answer, not a failure of
    // the host.
    const auto result = run({call(31, "Lecteur absent", 1000)});
    EXPECT_EQ(compact(result.json(0)),
              errorAnswer("SCardGetStatusChange failed: 0x80100009 - Unknown reader specified."));
}

// There is no fixture and no virtual reader here. The PC/SC socket is a file in the profile, and
// establishing the context fails.
TEST(ContactlessService, AnAbsentServiceIsAnError)
{
    UserProfile profile;
    HostOptions options;
    options.env["USERPROFILE"] = profile.path().string();
    options.env["PCSCLITE_CSOCK_NAME"] = (profile.path() / "no-pcscd.comm").string();
    const auto result = runScript({call(31, kReader, 1000)}, options);
    EXPECT_EQ(compact(result.json(0)),
              errorAnswer("SCardEstablishContext failed: 0x8010001d - Service not available."));
}

TEST_F(Contactless, NoCardAnswersTimeout)
{
    // A timeout of 0 and one of 400 ms run in one process, so after the first timeout the host
    // must still answer the second.
    const auto result = run({call(31, kReader, 0), call(31, kReader, 400)});
    EXPECT_EQ(compact(result.json(0)), R"({"status":"timeout"})");
    EXPECT_EQ(compact(result.json(1)), R"({"status":"timeout"})");
}

TEST_F(Contactless, ACardInsertedAfterTheCommandStartedIsRead)
{
    // The card arrives 500 ms after the start, within the 5000 ms the command waits.
    VirtualCard card(reader, scenarioWithFile("Vitale", R"("insert_after_ms": 500)"));
    const auto result = run({call(31, kReader, 5000)});
    EXPECT_EQ(compact(result.json(0)), R"({"data":"Vitale","status":"ok"})") << card.errors();
}

// The first command fails on the card's removal; it must leave nothing behind in pcscd (a card or a
// transaction held would refuse the next connection), so the same process reads the card once it is back.
TEST_F(Contactless, ACardRemovedDuringTheReadIsAnErrorAndTheNextCommandWorks)
{
    const std::string file = fileBytes(600);
    // The card leaves after its first read of 255 bytes and comes back 600 ms later. The 1000 ms
    // wait on the empty slot gives it that time before the third command.
    VirtualCard card(reader, scenarioWithFile(file, R"("remove_after_reads": 1, "reinsert_after_ms": 600)"));
    const auto result =
        run({call(31, kReader, 5000), call(31, kOtherSlot, 1000), // a pause: no card ever comes in the second slot
             call(31, kReader, 5000)});
    // vpcd tells the removal as a failed transmission, or as an empty response when it notices it late.
    const std::string failure = result.json(0)["message"].asString();
    // The second alternative names offset 255, which is the read after the removal.
    EXPECT_TRUE(failure.rfind("PCSC Error : SCardTransmit failed: 0x", 0) == 0 ||
                failure == "PCSC Error : READ BINARY échoué à offset 255: réponse trop courte (0 octet)")
        << failure;
    EXPECT_EQ(compact(result.json(1)), R"({"status":"timeout"})");
    const Json::Value read = result.json(2);
    EXPECT_EQ(read["status"], "ok") << compact(read);
    EXPECT_EQ(bytesOf(read["data"].asString()), file);
    const auto trace = card.trace();
    // The trace must show two insertions: the first one and the card's return.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Inserted"), 2) << card.errors();
}

TEST_F(Contactless, BinaryContentComesBackByteForByte)
{
    std::string binary;
    // Every byte value from 0 to 255, so NUL and the bytes from 0x80 up are covered. 256 bytes
    // take one read of 255 and one of 1.
    for (int byte = 0; byte < 256; ++byte)
        binary += static_cast<char>(byte);
    VirtualCard card(reader, scenarioWithFile(binary));
    const Json::Value answer = run({call(31, kReader, 5000)}).json(0);
    EXPECT_EQ(bytesOf(answer["data"].asString()), binary) << "not UTF-8: one character per byte";
}

TEST_F(Contactless, TextContentComesBackUnchanged)
{
    // The length 11 takes the literal's bytes, é and € included. NUL is added as a separate
    // one-char string because a literal would stop at it. The newline and the quote must be
    // escaped in the JSON answer and come back unchanged.
    const std::string text = std::string("Assur\xc3\xa9 \xe2\x82\xac", 11) + std::string(1, '\0') + "\n\"";
    VirtualCard card(reader, scenarioWithFile(text));
    const Json::Value answer = run({call(31, kReader, 5000)}).json(0);
    EXPECT_EQ(answer["data"].asString(), text);
}

} // namespace

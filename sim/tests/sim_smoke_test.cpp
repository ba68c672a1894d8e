// Smoke test of the card-library simulators: they load, follow their scenario, answer through the
// declared signatures and trace what they were given.

#include "mica/mica_api.h"
#include "platform/dynamic_library.h"
#include "sc/api_lec.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The single backslash here shows up doubled in the expected trace lines, so the trace escapes
// backslashes.
constexpr const char* kConfig = "cfg\\";
constexpr const char* kKind = "eO SmartCard";

// The MICA simulator, reached the way the plug-in reaches MICA: loaded and resolved by name.
struct Mica {
    // Members are built in declaration order, so the library is opened before the function members
    // below resolve their entry points from it.
    platform::DynamicLibrary library = platform::DynamicLibrary::open(MICA_PATH);
    mica::InitFunction init = library.function<mica::InitFunction>(mica::kInitName);
    mica::TerminerFunction terminer = library.function<mica::TerminerFunction>(mica::kTerminerName);
    mica::LireVersionFunction lireVersion = library.function<mica::LireVersionFunction>(mica::kLireVersionName);
    mica::ControlePresenceCarteVitaleFunction controlePresence =
        library.function<mica::ControlePresenceCarteVitaleFunction>(mica::kControlePresenceCarteVitaleName);
};

const Mica& micaLibrary()
{
    // A function-local static loads the library once, on first use, and keeps it loaded for the
    // whole run, so every MICA test shares one instance and depends on a fresh scenario file to
    // start over.
    static const Mica instance;
    return instance;
}

// The return and error codes are compared as one pair, so a mismatch shows both.
struct Answer {
    std::uint16_t returnCode;
    std::uint16_t errorCode;
    bool operator==(const Answer&) const = default;
};

// Prints the pair as "return/error" in gtest failure messages.
std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    return out << answer.returnCode << "/" << answer.errorCode;
}

// Points the simulators at fresh scenario and trace files; every test starts from a new scenario file, so
// the simulators start over whatever earlier tests did.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random suffix gives each test its own directory for scenario and trace files.
        dir_ = fs::temp_directory_path() / ("kavo_sim_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // Trace files are set for every test, while scenario variables are set only by
        // useScenario.
        setVariable("APILEC_SIM_TRACE", (dir_ / "apilec_trace.txt").string());
        setVariable("MICA_SIM_TRACE", (dir_ / "mica_trace.txt").string());
    }

    void TearDown() override
    {
        // Clearing the variables means the next test starts with no scenario unless it sets one.
        for (const char* name : {"APILEC_SIM_SCENARIO", "APILEC_SIM_TRACE", "MICA_SIM_SCENARIO", "MICA_SIM_TRACE"})
            ::unsetenv(name);
        fs::remove_all(dir_);
    }

    static void setVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    void useScenario(const char* variable, const std::string& json)
    {
        // The counter gives each scenario within a test a new file name, so switching scenarios
        // mid-test is seen as a different file.
        const fs::path file = dir_ / ("scenario_" + std::to_string(++scenarios_) + ".json");
        // The temporary stream is flushed and closed at the end of this statement, before the
        // variable points at the file.
        std::ofstream(file) << json;
        setVariable(variable, file.string());
    }
    void useApiLec(const std::string& json) { useScenario("APILEC_SIM_SCENARIO", json); }
    void useMica(const std::string& json) { useScenario("MICA_SIM_SCENARIO", json); }

    std::vector<std::string> trace(const char* name) const
    {
        std::vector<std::string> lines;
        std::ifstream file(dir_ / name);
        // A trace file that was never written gives an empty vector.
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> apiLecTrace() const { return trace("apilec_trace.txt"); }
    std::vector<std::string> micaTrace() const { return trace("mica_trace.txt"); }

    static std::uint16_t openSession(int kind)
    {
        std::uint16_t session = 0;
        std::uint16_t error = 0;
        // Any kind other than CPS opens a Vitale session.
        const auto code = kind == sc::apilec::kCardCps ? Lec_OuvertureSessionCPS(kConfig, kKind, &session, &error)
                                                       : Lec_OuvertureSessionVitale(kConfig, kKind, &session, &error);
        // EXPECT rather than ASSERT, so the helper still returns, giving 0 when the open failed.
        EXPECT_EQ((Answer{code, error}), (Answer{0, 0}));
        return session;
    }

    fs::path dir_;
    int scenarios_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Reader library

constexpr const char* kReaders = R"({
  "first_session": 40,
  "readers": [
    {"name": "PCSC Vitale", "type": 1,
     "card": {"kind": "vitale", "etat_carte": 2, "lecture": "<Vitale/>", "lecture_warning": 12,
              "identification": {"base64": "AAEC"}}},
    {"name": "CPS", "type": 2, "listed": false,
     "card": {"kind": "cps", "code_civilite": "01", "nom_patronyme": "DUPONT", "etat_carte": 7, "pin": "1234",
              "date_fin_validite": "20301231", "ident_app": "ABCDEFGHIJ", "type_carte": 3,
              "present_pin_code": 2, "category": "8"}},
    {"name": "PCSC CPS", "type": 2},
    {"name": "Other", "type": 3}
  ],
  "dictionary": [{"number": 5, "text1": "A", "text2": "B", "label": {"base64": "TGliZWxs6Q=="}}]
})";

TEST_F(SimTest, WithoutScenarioTheReaderLibraryIsEmptyAndHealthy)
{
    useApiLec(R"({"first_session": 9})");
    // The scenario's first_session of 9 makes the later session number show whether that state
    // survived.
    openSession(sc::apilec::kCardVitale); // leaves state behind that the reset must drop
    ::unsetenv("APILEC_SIM_SCENARIO");

    // The outputs start at 99, so a call that leaves them untouched would be noticed.
    std::uint16_t count = 99, total = 99, error = 99;
    EXPECT_EQ(Lec_ListeLecteurs(kConfig, nullptr, &count, &total, &error), 0);
    EXPECT_EQ(count, 0);

    std::array<char, sc::apilec::kInformationSize> info{};
    std::uint32_t length = info.size();
    ASSERT_EQ(Lec_InformationsAPI(kConfig, info.data(), &length, &error), 0);
    EXPECT_NE(std::string(info.data(), length).find("<InformationsAPI><apiLecVitale><version>"), std::string::npos);

    const auto session = openSession(sc::apilec::kCardCps);
    // Numbering starts at 1 again rather than continuing from 9, which shows the earlier
    // scenario's state was dropped.
    EXPECT_EQ(session, 1);
    char civility[2], name[27];
    std::uint16_t state = 0;
    const auto code = Lec_IntroductionMstCPS(session, 10, civility, name, &state, &error);
    // The stream message gives the test's reading of the 65535/5 answer.
    EXPECT_EQ((Answer{code, error}), (Answer{65535, 5})) << "no card: the insertion times out";
}

TEST_F(SimTest, ListsTheListedReadersByCountThenRecords)
{
    useApiLec(kReaders);
    std::uint16_t count = 0, total = 0, error = 0;
    // Null records asks only for the count, and the unlisted CPS reader leaves 3 of the 4 readers.
    ASSERT_EQ(Lec_ListeLecteurs(kConfig, nullptr, &count, &total, &error), 0);
    ASSERT_EQ(count, 3);

    std::vector<sc::apilec::ReaderRecord> records(count);
    ASSERT_EQ(Lec_ListeLecteurs(kConfig, records.data(), &count, &total, &error), 0);
    EXPECT_STREQ(records[0].name, "PCSC Vitale");
    EXPECT_EQ(records[0].type, 1);
    EXPECT_STREQ(records[1].name, "PCSC CPS");
    EXPECT_EQ(records[1].type, 2);
    EXPECT_STREQ(records[2].name, "Other");
    EXPECT_EQ(records[2].type, 3);

    // A count of 1 is below the 3 records, so the call fails with 65535/3, leaves count as given
    // and still reports total as 3.
    count = 1;
    const auto code = Lec_ListeLecteurs(kConfig, records.data(), &count, &total, &error);
    EXPECT_EQ((Answer{code, error}), (Answer{65535, 3}));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(total, 3);

    // Each trace line logs the count as it was on entry: 0, 3, then 1.
    EXPECT_EQ(apiLecTrace(), (std::vector<std::string>{
                                 R"(Lec_ListeLecteurs config="cfg\\" records=null count=0)",
                                 R"(Lec_ListeLecteurs config="cfg\\" records=set count=3)",
                                 R"(Lec_ListeLecteurs config="cfg\\" records=set count=1)",
                             }));
}

TEST_F(SimTest, SessionsReachTheReadersOfTheInitialisedResources)
{
    useApiLec(kReaders);
    char output[sc::apilec::kInitOutputSize];
    std::uint16_t error = 0;
    // The CPS resource names the unlisted "CPS" reader, which holds the CPS card.
    ASSERT_EQ(Lec_InitLecteurs(kConfig, "PCSC Vitale", "CPS", output, &error), 0);

    const auto cps = openSession(sc::apilec::kCardCps);
    const auto vitale = openSession(sc::apilec::kCardVitale);
    // Sessions are numbered from first_session (40) in the order they are opened.
    EXPECT_EQ(cps, 40);
    EXPECT_EQ(vitale, 41);

    // Each buffer is one character longer than its field and filled with X, so the tests can see
    // exactly where writing stops.
    std::array<char, 3> civility;
    std::array<char, 28> name;
    civility.fill('X');
    name.fill('X');
    std::uint16_t state = 0;
    ASSERT_EQ(Lec_IntroductionMstCPS(cps, 10, civility.data(), name.data(), &state, &error), 0);
    EXPECT_EQ(std::string(civility.data(), 3), "01X") << "exactly two characters, no NUL";
    // The name field is 27 characters padded with spaces, and the 28th character stays X.
    EXPECT_EQ(std::string(name.data(), 28), "DUPONT                     X");
    EXPECT_EQ(state, 7);
    ASSERT_EQ(Lec_IntroductionMstVitale(vitale, 10, &state, &error), 0);
    EXPECT_EQ(state, 2);

    // Closing a CPS session with the Vitale call fails with 65535/2, and closing it a second time
    // fails with 65535/1.
    const Answer wrongKind{Lec_FermetureSessionVitale(cps, &error), error};
    EXPECT_EQ(wrongKind, (Answer{65535, 2}));
    EXPECT_EQ(Lec_FermetureSessionCPS(cps, &error), 0);
    const Answer closedTwice{Lec_FermetureSessionCPS(cps, &error), error};
    EXPECT_EQ(closedTwice, (Answer{65535, 1}));

    // Failed calls are traced as well, which is why both CPS closes appear.
    EXPECT_EQ(apiLecTrace(), (std::vector<std::string>{
                                 R"(Lec_InitLecteurs config="cfg\\" vitale="PCSC Vitale" cps="CPS")",
                                 R"(Lec_OuvertureSessionCPS config="cfg\\" kind="eO SmartCard")",
                                 R"(Lec_OuvertureSessionVitale config="cfg\\" kind="eO SmartCard")",
                                 "Lec_IntroductionMstCPS session=40 timeout=10",
                                 "Lec_IntroductionMstVitale session=41 timeout=10",
                                 "Lec_FermetureSessionVitale session=40",
                                 "Lec_FermetureSessionCPS session=40",
                                 "Lec_FermetureSessionCPS session=40",
                             }));
}

struct WaitCase {
    const char* card;
    bool insertion; // else removal
    std::int32_t timeout;
    Answer expected;
};

class CardWaitTest : public SimTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(CardWaitTest, ComparesTheCardsDelayWithTheTimeout)
{
    const WaitCase& c = GetParam();
    // The scenario is a single reader of type 1 wrapped around the case's card.
    useApiLec(std::string(R"({"readers": [{"name": "R", "type": 1, "card": )") + c.card + "}]}");
    const auto session = openSession(sc::apilec::kCardVitale);
    std::uint16_t state = 0, error = 0;
    const auto code = c.insertion ? Lec_IntroductionMstVitale(session, c.timeout, &state, &error)
                                  : Lec_RetraitMhtVitale(session, c.timeout, &error);
    EXPECT_EQ((Answer{code, error}), c.expected);
}

// A wait succeeds when the timeout is at least the card's delay; otherwise timeout_error supplies
// the answer.
constexpr const char* kSlowCard =
    R"({"kind": "vitale", "insertion_delay": 5, "removal_delay": 3, "timeout_error": {"return_code": 7, "error_code": 70}})";

// Each delay is tested at the limit and one below it (5 and 4 for insertion, 3 and 2 for removal);
// an absent card never arrives but counts as already removed, a card that is not removed fails its
// removal, and a CPS card in a Vitale wait gives 65535/9.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardWaitTest,
    ::testing::Values(WaitCase{kSlowCard, true, 5, {0, 0}}, WaitCase{kSlowCard, true, 4, {7, 70}},
                      WaitCase{kSlowCard, false, 3, {0, 0}}, WaitCase{kSlowCard, false, 2, {7, 70}},
                      WaitCase{R"({"kind": "vitale", "absent": true})", true, 10000, {65535, 5}},
                      WaitCase{R"({"kind": "vitale", "absent": true})", false, 0, {0, 0}},
                      WaitCase{R"({"kind": "vitale", "not_removed": true})", false, 10000, {65535, 5}},
                      WaitCase{R"({"kind": "cps"})", true, 10, {65535, 9}}));

TEST_F(SimTest, ReadsTheVitaleCardIntoTheCallersBuffer)
{
    useApiLec(kReaders);
    const auto cps = openSession(sc::apilec::kCardCps);
    const auto vitale = openSession(sc::apilec::kCardVitale);
    std::vector<unsigned char> buffer(sc::apilec::kVitaleReadSize);
    std::uint32_t length = buffer.size();
    std::uint16_t error = 0;

    const Answer read{Lec_LectureVitale(vitale, cps, buffer.data(), &length, &error), error};
    // The read answers 104 with lecture_warning's 12, yet it still copies the data.
    EXPECT_EQ(read, (Answer{104, 12}));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), "<Vitale/>");

    // A length of 2 is below the 3 identification bytes, so the call fails, writes back the needed
    // length and leaves the buffer untouched; the retry then reuses that length.
    length = 2;
    buffer.assign(buffer.size(), 'X');
    const Answer tooSmall{Lec_LectureVitaleDonneesIdentification(vitale, buffer.data(), &length, &error), error};
    EXPECT_EQ(tooSmall, (Answer{65535, 3}));
    EXPECT_EQ(length, 3u) << "the size needed";
    EXPECT_EQ(buffer[0], 'X');
    ASSERT_EQ(Lec_LectureVitaleDonneesIdentification(vitale, buffer.data(), &length, &error), 0);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + length),
              (std::vector<unsigned char>{0, 1, 2}));

    length = buffer.size();
    // A Vitale read on a CPS session gives 65535/2, and an unknown CPS session number gives
    // 65535/1.
    const Answer onCpsSession{Lec_LectureVitale(cps, 0, buffer.data(), &length, &error), error};
    EXPECT_EQ(onCpsSession, (Answer{65535, 2}));
    const Answer unknownCps{Lec_LectureVitale(vitale, 999, buffer.data(), &length, &error), error};
    EXPECT_EQ(unknownCps, (Answer{65535, 1}));

    // Entries 0 and 1 are the two session openings, and the trace logs the buffer length passed
    // in.
    EXPECT_EQ(apiLecTrace().at(2), "Lec_LectureVitale session=41 cps=40 length=100000");
    EXPECT_EQ(apiLecTrace().at(3), "Lec_LectureVitaleDonneesIdentification session=41 length=2");
}

// Every field starts as X, so the tests can tell which outputs a call wrote.
struct ControlOutput {
    std::array<char, 8> date{};
    std::array<char, 10> appId{};
    char type = 'X';
    char pinCounter = 'X';
    char category = 'X';
};

Answer controlCps(std::uint16_t session, const char* pin, ControlOutput& out)
{
    std::uint16_t error = 0;
    const auto code = Lec_ControleCPS(session, pin, out.date.data(), out.appId.data(), &out.type, &out.pinCounter,
                                      &out.category, &error);
    return {code, error};
}

TEST_F(SimTest, ControlsTheCpsCardWithItsPin)
{
    // Inserting at index 1 puts the failures member right after kReaders' opening brace, and count
    // 1 forces the failure on the first call only.
    useApiLec(std::string(kReaders).insert(
        1,
        R"("failures": {"Lec_ControleCPS": {"return_code": 3, "error_code": 4, "count": 1, "present_pin_code": 0}},)"));
    char output[sc::apilec::kInitOutputSize];
    std::uint16_t error = 0;
    ASSERT_EQ(Lec_InitLecteurs(kConfig, "Vitale", "CPS", output, &error), 0);
    const auto session = openSession(sc::apilec::kCardCps);

    ControlOutput forced;
    EXPECT_EQ(controlCps(session, "1234", forced), (Answer{3, 4}));
    // The forced failure writes only present_pin_code from the failure entry.
    EXPECT_EQ(forced.pinCounter, '0');
    EXPECT_EQ(forced.type, 'X') << "a failure writes nothing else";

    ControlOutput wrong;
    // A wrong PIN gives 65535/7, reports the card's counter of 2 and leaves the other outputs
    // unwritten.
    EXPECT_EQ(controlCps(session, "9999", wrong), (Answer{65535, 7}));
    EXPECT_EQ(wrong.pinCounter, '2');
    EXPECT_EQ(wrong.category, 'X');

    ControlOutput right;
    // With the right PIN, every output field is filled from the card's scenario values.
    EXPECT_EQ(controlCps(session, "1234", right), (Answer{0, 0}));
    EXPECT_EQ(std::string(right.date.data(), 8), "20301231");
    EXPECT_EQ(std::string(right.appId.data(), 10), "ABCDEFGHIJ");
    EXPECT_EQ(right.type, '3');
    EXPECT_EQ(right.pinCounter, '2');
    EXPECT_EQ(right.category, '8');

    EXPECT_EQ(apiLecTrace().back(), R"(Lec_ControleCPS session=40 pin="1234")");
}

TEST_F(SimTest, LooksUpDictionaryLabelsAsBytes)
{
    useApiLec(kReaders);
    std::array<char, sc::apilec::kDictionaryLabelSize> label{};
    std::uint32_t length = label.size();
    std::uint16_t error = 0;
    // The entry is found by number and both texts, and its base64 label comes back as raw bytes,
    // including a non-ASCII one.
    ASSERT_EQ(Lec_Dictionnaire(kConfig, 5, "A", "B", label.data(), &length, &error), 0);
    EXPECT_EQ(std::string(label.data(), length), "Libell\xe9");

    length = label.size();
    // A text2 that matches no entry gives 65535/8.
    const Answer missing{Lec_Dictionnaire(kConfig, 5, "A", "C", label.data(), &length, &error), error};
    EXPECT_EQ(missing, (Answer{65535, 8}));
}

TEST_F(SimTest, AnInvalidScenarioFailsEveryCallAndSaysWhy)
{
    // The misspelt member "lectur" makes the whole scenario invalid, so even the reader listing
    // fails with 65535/99, and the trace's first line gives the error path.
    useApiLec(R"({"readers": [{"name": "R", "type": 1, "card": {"kind": "vitale", "lectur": "x"}}]})");
    std::uint16_t count = 0, total = 0, error = 0;
    const Answer listed{Lec_ListeLecteurs(kConfig, nullptr, &count, &total, &error), error};
    EXPECT_EQ(listed, (Answer{65535, 99}));
    EXPECT_EQ(apiLecTrace().at(0), R"(ScenarioError message="scenario.readers[0].card.lectur: unknown member")");

    // Pointing at a new, valid file is enough for the library to recover.
    useApiLec(R"({"first_session": 3})");
    EXPECT_EQ(openSession(sc::apilec::kCardCps), 3) << "another scenario file starts over";
}

// ---------------------------------------------------------------------------------------------------
// MICA

TEST_F(SimTest, MicaReportsItsVersionAndForcedCodes)
{
    // Init's code has no count and so is forced on every call, while Terminer's count of 1 forces
    // it once, after which Terminer answers 0.
    useMica(
        R"({"version": "02.10.05", "return_codes": {"MICA_Init": 41250, "MICA_Terminer": {"return_code": 40974, "count": 1}}})");
    std::array<char, mica::kVersionBufferSize> version{};
    EXPECT_EQ(micaLibrary().lireVersion(version.data()), 0);
    EXPECT_STREQ(version.data(), "02.10.05");
    EXPECT_EQ(micaLibrary().init(nullptr), 41250);
    EXPECT_EQ(micaLibrary().init(nullptr), 41250);
    EXPECT_EQ(micaLibrary().terminer(), 40974);
    EXPECT_EQ(micaLibrary().terminer(), 0);
    EXPECT_EQ(micaTrace(), (std::vector<std::string>{"MICA_LireVersion", "MICA_Init reserved=null",
                                                     "MICA_Init reserved=null", "MICA_Terminer", "MICA_Terminer"}));
}

struct PresenceCase {
    const char* resource;
    const char* serialGiven;
    unsigned char expectedState;
    const char* expectedSerial;
};

class MicaPresenceTest : public SimTest, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(MicaPresenceTest, ComparesOrReportsTheCardInTheResource)
{
    const PresenceCase& c = GetParam();
    // A string resource is a card serial with the default state, an object gives the serial and
    // state, and null is a reader with no card.
    useMica(R"({"resources": {"Vitale": "123456789012345678AB", "Other": {"serial": "999", "state": 255},
                               "Empty": null}})");
    std::array<char, mica::kSerialBufferSize> serial{};
    // The serial buffer is both input and output, so the given serial is copied in first.
    std::strcpy(serial.data(), c.serialGiven);
    unsigned char state = 77;
    EXPECT_EQ(micaLibrary().controlePresence(c.resource, serial.data(), &state), 0);
    EXPECT_EQ(state, c.expectedState);
    EXPECT_STREQ(serial.data(), c.expectedSerial);
    EXPECT_EQ(micaTrace().at(0), std::string("MICA_ControlePresenceCarteVitale resource=\"") + c.resource +
                                     "\" serial=\"" + c.serialGiven + "\"");
}

// An empty serial is filled with the card's serial at state 0; a matching serial gives 0 and a
// different one gives 2 with the buffer kept; Other reports its state 255; and both an empty
// reader and an unknown resource give 3.
INSTANTIATE_TEST_SUITE_P(Resources, MicaPresenceTest,
                         ::testing::Values(PresenceCase{"Vitale", "", 0, "123456789012345678AB"},
                                           PresenceCase{"Vitale", "123456789012345678AB", 0, "123456789012345678AB"},
                                           PresenceCase{"Vitale", "123", 2, "123"},
                                           PresenceCase{"Other", "999", 255, "999"}, PresenceCase{"Empty", "", 3, ""},
                                           PresenceCase{"Unknown", "123", 3, "123"}));

TEST_F(SimTest, AForcedPresenceCodeStillReportsTheState)
{
    useMica(R"({"resources": {"Vitale": "42"},
                "return_codes": {"MICA_ControlePresenceCarteVitale": {"return_code": 36864, "count": 1}}})");
    unsigned char state = 77;
    char serial[mica::kSerialBufferSize] = "41";
    // The forced code is returned, yet the state still reports "42" against the given "41" as a
    // different card; with the count used up, the second call returns 0.
    EXPECT_EQ(micaLibrary().controlePresence("Vitale", serial, &state), 36864);
    EXPECT_EQ(state, mica::kStateDifferentCard);
    EXPECT_EQ(micaLibrary().controlePresence("Vitale", serial, &state), 0);
}

struct VariantCase {
    const char* path;
    const char* missing; // null: every entry point is there
};

// No SimTest here: each build variant is opened directly, with no scenario or trace setup.
class MicaVariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(MicaVariantTest, LacksExactlyItsEntryPoint)
{
    const auto library = platform::DynamicLibrary::open(GetParam().path);
    ASSERT_TRUE(library) << platform::DynamicLibrary::lastError();
    for (const char* name : {mica::kInitName, mica::kTerminerName, mica::kLireVersionName,
                             mica::kControlePresenceCarteVitaleName, mica::kSignatureVitaleName}) {
        // Every entry point is expected except the one the variant lacks, and with a null missing
        // value all of them are expected.
        const bool expected = !GetParam().missing || std::strcmp(name, GetParam().missing) != 0;
        EXPECT_EQ(library.symbol(name) != nullptr, expected) << name;
    }
    // Terminer is called only when the variant exports it.
    if (const auto terminer = library.function<mica::TerminerFunction>(mica::kTerminerName)) {
        EXPECT_EQ(terminer(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, MicaVariantTest,
                         ::testing::Values(VariantCase{MICA_PATH, nullptr},
                                           VariantCase{MICA_NOINIT_PATH, mica::kInitName},
                                           VariantCase{MICA_NOTERMINER_PATH, mica::kTerminerName},
                                           VariantCase{MICA_NOVERSION_PATH, mica::kLireVersionName},
                                           VariantCase{MICA_NOPRESENCE_PATH, mica::kControlePresenceCarteVitaleName},
                                           VariantCase{MICA_NOSIG_PATH, mica::kSignatureVitaleName}));

} // namespace

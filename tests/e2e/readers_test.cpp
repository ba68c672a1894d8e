// The card readers as the host sees them: reader sessions, cards, Vitale reads, dictionary look-ups, the
// reader list and the reader assignment, through the simulated reader library.

#include "tests/support/card_sims.h"
#include "tests/support/case_names.h"
#include "tests/support/host_session.h"

#include <gtest/gtest.h>

#include <json/reader.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using namespace testing_support;

// Sessions bind to the first reader of their kind until readers are assigned.
constexpr const char* kReaders = R"({
  "first_session": 40,
  "readers": [
    {"name": "PCSC Vitale", "type": 1,
     "card": {"kind": "vitale", "etat_carte": 2, "lecture": "<Vitale/>", "lecture_warning": 12,
              "identification": "<Ident/>"}},
    {"name": "PCSC CPS", "type": 2,
     "card": {"kind": "cps", "etat_carte": 7, "code_civilite": "01", "nom_patronyme": "DUPONT JEAN"}},
    {"name": "Autre", "type": 3}
  ],
  "dictionary": [{"number": 5, "text1": "A", "text2": "B", "label": "Libell\u00e9"}]
})";

// The answer to a command that names a handle no open session holds: an "err:" line carrying an
// exception message, not the JSON error shape built by errorShape.
const std::string kUnknownHandle = R"(err:{"message":"invalid unordered_map<K, T> key"})";
const std::string kOk = R"({"status":"ok"})";

std::string configurationDirectory()
{
    // The simulator traces the configuration path exactly as the plug-in passes it, trailing slash
    // included; e.g. a plug-in at a/b/c/plugin.so gives a/b/Resources/api_lec/.
    return (builtPluginPath().parent_path().parent_path() / "Resources" / "api_lec").string() + "/";
}

std::string errorShape(int returnCode, int errorCode)
{
    // Compared as exact text, so key order and the absence of spaces matter; errorShape(3, 42)
    // gives {"status":"error","return_code":3,"error_code":42}.
    return R"({"status":"error","return_code":)" + std::to_string(returnCode) +
           R"(,"error_code":)" + std::to_string(errorCode) + "}";
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    // Whole-line equality, not a substring search.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether `expected` appear in `lines` in this order, other lines between them allowed.
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    // Each search starts just after the previous match, so a line expected twice must appear
    // twice; e.g. {a, x, b} holds {a, b} but not {b, a}. An empty `expected` always holds.
    auto at = lines.begin();
    for (const auto& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end())
            return false;
        ++at;
    }
    return true;
}

class ReaderCommands : public ::testing::Test {
protected:
    // Tests that need other readers call readerScenario again in their own body, after this one.
    void SetUp() override
    {
        sims.readerScenario(kReaders);
        session.setEnv("LC_ALL", "C.UTF-8");
    }

    // The simulators' options go with every run so the host loads the simulated reader library.
    HostResult run(const std::vector<std::string>& lines) { return session.run(lines, sims.options()); }

    HostSession session;
    CardSimulators sims;
};

// Kind 1 opens a Vitale session and kind 0 a CPS one (see the trace). The host's handles 1 and 2
// differ from the library's session 40, and the second open gets 2 although handle 1 was closed.
// The second close of handle 1 adds no Fermeture line to the trace.
TEST_F(ReaderCommands, HandlesCountFromOneAndAreNeverGivenTwice)
{
    const auto result = run({call(17, 1), call(18, 1), call(17, 0), call(18, 1)});
    EXPECT_EQ(result.answer(0), R"({"status":"ok","result":1})");
    EXPECT_EQ(result.answer(1), kOk);
    EXPECT_EQ(result.answer(2), R"({"status":"ok","result":2})");
    EXPECT_EQ(result.answer(3), kOk) << "closing a closed handle";
    EXPECT_EQ(sims.readerTrace(),
              (std::vector<std::string>{
                  "Lec_OuvertureSessionVitale config=\"" + configurationDirectory() + "\" kind=\"eO SmartCard\"",
                  "Lec_FermetureSessionVitale session=40",
                  "Lec_OuvertureSessionCPS config=\"" + configurationDirectory() + "\" kind=\"eO SmartCard\"",
              }));
}

TEST_F(ReaderCommands, ClosingAnUnknownHandleAnswersOkAndCallsNothing)
{
    // Zero, negative and out-of-range handles are covered as well as a merely unused one; every
    // answer is ok and the library is never called.
    const auto result = run({call(18, 7), call(18, 0), call(18, -1), call(18, 65537)});
    for (size_t i = 0; i < result.answers.size(); ++i)
        EXPECT_EQ(result.answer(i), kOk) << i;
    EXPECT_TRUE(sims.readerTrace().empty());
}

TEST_F(ReaderCommands, AKindOtherThanCpsOrVitaleOpensNothing)
{
    // Both codes are 65535 for an unsupported kind, and no Lec_ call is traced.
    const auto result = run({call(17, 2), call(17, -1)});
    EXPECT_EQ(result.answer(0), errorShape(65535, 65535));
    EXPECT_EQ(result.answer(1), errorShape(65535, 65535));
    EXPECT_TRUE(sims.readerTrace().empty());
}

TEST_F(ReaderCommands, AFailedOpenAnswersTheLibraryCodesAndTakesNoHandle)
{
    // The failure is set for one call only, so the second open succeeds; its handle being 1 shows
    // the failed open used up no handle number.
    sims.readerScenario(R"({"failures": {"Lec_OuvertureSessionCPS": {"return_code": 3, "error_code": 42, "count": 1}}})");
    const auto result = run({call(17, 0), call(17, 0)});
    EXPECT_EQ(result.answer(0), errorShape(3, 42));
    EXPECT_EQ(result.answer(1), R"({"status":"ok","result":1})");
}

TEST_F(ReaderCommands, InsertionAnswersTheCardStateAndTheCpsHolder)
{
    // Handle 1 is the CPS session 40 and handle 2 the Vitale session 41; 19 waits for insertion
    // and 20 for removal, with the default time-out of 10. A Vitale insertion answers only
    // etat_carte, a CPS one adds the holder.
    const auto result = run({call(17, 0), call(17, 1), call(19, 1), call(19, 2), call(20, 1), call(20, 2)});
    EXPECT_EQ(result.answer(2),
              R"({"status":"ok","result":{"etat_carte":7,"code_civilite":"01","nom_patronyme":"DUPONT JEAN"}})");
    EXPECT_EQ(result.answer(3), R"({"status":"ok","result":{"etat_carte":2}})");
    EXPECT_EQ(result.answer(4), kOk);
    EXPECT_EQ(result.answer(5), kOk);
    const auto trace = sims.readerTrace();
    EXPECT_TRUE(inOrder(trace, {"Lec_IntroductionMstCPS session=40 timeout=10",
                                "Lec_IntroductionMstVitale session=41 timeout=10", "Lec_RetraitMhtCPS session=40 timeout=10",
                                "Lec_RetraitMhtVitale session=41 timeout=10"}));
}

TEST_F(ReaderCommands, CardFailuresAnswerTheLibraryCodes)
{
    // Scenario readers are V then C, so handle 1 is the absent Vitale card (65535, 5) and handle 2
    // the CPS whose removal fails with the scenario's codes 7 and 70.
    sims.readerScenario(R"({"readers": [
        {"name": "V", "type": 1, "card": {"kind": "vitale", "absent": true}},
        {"name": "C", "type": 2,
         "card": {"kind": "cps", "not_removed": true, "timeout_error": {"return_code": 7, "error_code": 70}}}]})");
    const auto result = run({call(17, 1), call(17, 0), call(19, 1), call(19, 2), call(20, 2)});
    EXPECT_EQ(result.answer(2), errorShape(65535, 5));
    EXPECT_EQ(result.answer(3), R"({"status":"ok","result":{"etat_carte":0,"code_civilite":"01","nom_patronyme":""}})")
        << "a holder name of blanks only";
    EXPECT_EQ(result.answer(4), errorShape(7, 70));
}

TEST_F(ReaderCommands, UnknownHandlesFailThroughTheFrame)
{
    // 22 and 23 with handle 9, then 22 on the valid Vitale handle 1 but naming 9 as its CPS
    // handle, all fail alike; index 4 is the successful open and is skipped.
    const auto result =
        run({call(19, 9), call(20, 9), call(22, 9, 0), call(23, 9), call(17, 1), call(22, 1, 9), call(19, 65537)});
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u})
        EXPECT_EQ(result.answer(i), kUnknownHandle) << i;
    EXPECT_EQ(sims.readerTrace().size(), 1u) << "only the open reached the library";
}

TEST_F(ReaderCommands, VitaleReadsAnswerTheBytesInBase64WithTheWarningShape)
{
    // Handle 1 is CPS (session 40), handle 2 Vitale (session 41). A CPS handle of 0 reaches the
    // library as cps=0, handle 1 as its session 40. The scenario's lecture_warning turns both
    // reads into status "warn" with return code 104 and error code 12.
    const auto result =
        run({call(17, 0), call(17, 1), call(22, 2, 0), call(22, 2, 1), call(23, 2), call(22, 1, 0), call(23, 1)});
    const std::string warned = R"({"status":"warn","return_code":104,"error_code":12,"result":{"xml_b64":"PFZpdGFsZS8+"}})";
    EXPECT_EQ(result.answer(2), warned);
    EXPECT_EQ(result.answer(3), warned);
    EXPECT_EQ(result.answer(4), R"({"status":"ok","result":{"xml_b64":"PElkZW50Lz4="}})");
    EXPECT_EQ(result.answer(5), errorShape(65535, 1)) << "a Vitale read through a CPS handle";
    EXPECT_EQ(result.answer(6), errorShape(65535, 1));

    const auto trace = sims.readerTrace();
    // The first two trace lines are the opens; the rest show the read buffers of 100000 and 8000
    // bytes.
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 2, trace.end()),
              (std::vector<std::string>{"Lec_LectureVitale session=41 cps=0 length=100000",
                                        "Lec_LectureVitale session=41 cps=40 length=100000",
                                        "Lec_LectureVitaleDonneesIdentification session=41 length=8000"}));
}

TEST_F(ReaderCommands, AReadLargerThanTheBufferIsTheLibrarysError)
{
    // The lecture is one byte over the 100000-byte buffer and fails (65535, 3); the identification
    // fills its 8000-byte buffer exactly and succeeds.
    sims.readerScenario(R"({"readers": [{"name": "V", "type": 1,
        "card": {"kind": "vitale", "lecture": {"fill": "A", "size": 100001}, "identification": {"fill": "B", "size": 8000}}}]})");
    const auto result = run({call(17, 1), call(22, 1, 0), call(23, 1)});
    EXPECT_EQ(result.answer(1), errorShape(65535, 3));
    const Json::Value identification = result.json(2);
    // Base64 of 8000 bytes is ceil(8000 / 3) * 4 = 2667 * 4 = 10668 characters, which this integer
    // expression also gives: 2666 * 4 + 4.
    EXPECT_EQ(identification["result"]["xml_b64"].asString().size(), 8000u / 3 * 4 + 4) << "the full 8000 bytes";
}

TEST_F(ReaderCommands, DictionaryAnswersTheLabel)
{
    // No dictionary entry matches 5/A/C, hence error code 8; 70000 does not fit the 16-bit number
    // and is refused before any library call.
    const auto result = run({call(24, 5, "A", "B"), call(24, 5, "A", "C"), call(24, 70000, "A", "B")});
    EXPECT_EQ(result.answer(0), "{\"status\":\"ok\",\"result\":{\"libelle\":\"Libell\xc3\xa9\"}}");
    EXPECT_EQ(result.answer(1), errorShape(65535, 8));
    EXPECT_EQ(result.answer(2), errorShape(65535, 65535)) << "a number beyond 16 bits calls nothing";
    EXPECT_EQ(sims.readerTrace(),
              (std::vector<std::string>{
                  "Lec_Dictionnaire config=\"" + configurationDirectory() + "\" number=5 text1=\"A\" text2=\"B\" length=128",
                  "Lec_Dictionnaire config=\"" + configurationDirectory() + "\" number=5 text1=\"A\" text2=\"C\" length=128",
              }));
}

// Texts of the reader library reach the host in hand-built answers, which must stay JSON whatever the
// texts hold.
struct LibraryTextCase {
    const char* name;
    // Spliced verbatim into the scenario's JSON, so it must be a complete JSON string literal,
    // quotes included.
    const char* scenarioText; // as a JSON string in the simulator's scenario
    std::string text;         // what the host must read back
};

class LibraryTexts : public ReaderCommands, public ::testing::WithParamInterface<LibraryTextCase> {};

Json::Value strictlyParsed(const std::optional<std::string>& answer)
{
    Json::CharReaderBuilder builder;
    // Strict mode turns off jsoncpp's lenient options, so comments or extra text after the value
    // fail the parse.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // A missing answer parses as empty text, failing the expectation rather than throwing.
    const std::string text = answer.value_or("");
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << "\n" << text;
    return value;
}

TEST_P(LibraryTexts, KeepTheAnswersJson)
{
    const std::string text = GetParam().scenarioText;
    // The same text serves as the CPS holder's name and as the label of dictionary entry 5, so
    // both hand-built answers are checked.
    sims.readerScenario(R"({"readers": [{"name": "PCSC CPS", "type": 2, "card": {"kind": "cps", "nom_patronyme": )" +
                        text + R"(}}], "dictionary": [{"number": 5, "label": )" + text + "}]}");
    const auto result = run({call(17, 0), call(19, 1), call(24, 5, "", "")});
    EXPECT_EQ(strictlyParsed(result.answer(1))["result"]["nom_patronyme"].asString(), GetParam().text);
    EXPECT_EQ(strictlyParsed(result.answer(2))["result"]["libelle"].asString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryTexts,
    ::testing::Values(LibraryTextCase{"quote_backslash_line_feed", R"("a\"b\\c\nd")", "a\"b\\c\nd"},
                      LibraryTextCase{"control_characters", R"("x\u0001y\u001fz\tw")", "x\x01y\x1fz\tw"},
                      LibraryTextCase{"accented_letters", R"("Libell\u00e9 M\u00fcller")",
                                      "Libell\xc3\xa9 M\xc3\xbcller"}),
    caseName);

// The time-out of insertion and removal comes from the parameter "apilec_Timeout".
struct TimeoutCase {
    const char* name;
    std::optional<std::string> parameter;
    // Empty when the parameter cannot be read as a number.
    std::optional<int> passed;     // time-out the library receives; none when the commands fail
    std::string failure;           // the commands' answer when they fail
};

class ReaderTimeout : public ReaderCommands, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ReaderTimeout, ReachesInsertionAndRemoval)
{
    const TimeoutCase& c = GetParam();
    std::vector<std::string> lines;
    // Left unset in the "absent" case, so the default time-out of 10 is checked.
    if (c.parameter)
        lines.push_back(call(9, "apilec_Timeout", *c.parameter));
    lines.insert(lines.end(), {call(17, 1), call(19, 1), call(20, 1)});
    const auto result = run(lines);
    // The lines always end with open, insertion, removal; with the parameter set there are 4 lines
    // and insertion is index 2, otherwise 3 lines and index 1.
    const size_t insert = lines.size() - 2;
    const auto trace = sims.readerTrace();
    if (c.passed) {
        const std::string timeout = " timeout=" + std::to_string(*c.passed);
        EXPECT_EQ(result.answer(insert), R"({"status":"ok","result":{"etat_carte":2}})");
        EXPECT_TRUE(contains(trace, "Lec_IntroductionMstVitale session=40" + timeout));
        EXPECT_TRUE(contains(trace, "Lec_RetraitMhtVitale session=40" + timeout));
    } else {
        EXPECT_EQ(result.answer(insert), c.failure);
        EXPECT_EQ(result.answer(insert + 1), c.failure);
        // The single trace line is the open; a bad parameter stops both waits before the library.
        EXPECT_EQ(trace.size(), 1u) << "neither wait reached the library";
    }
}

// "abc" makes stoi throw invalid_argument and "99999999999" overflows int, throwing out_of_range;
// each message reaches the host as an "err:" answer.
INSTANTIATE_TEST_SUITE_P(
    Parameter, ReaderTimeout,
    ::testing::Values(TimeoutCase{"absent", std::nullopt, 10, ""}, TimeoutCase{"set", "25", 25, ""},
                      TimeoutCase{"not_numeric", "abc", std::nullopt, R"(err:{"message":"invalid stoi argument"})"},
                      TimeoutCase{"too_large", "99999999999", std::nullopt,
                                  R"(err:{"message":"stoi argument out of range"})"}),
    caseName);

TEST_F(ReaderCommands, ListsTheReadersWithTheirTypes)
{
    // Command 12 maps the library's type 1 to "Vitale", 2 to "CPX" and any other to "Unknown".
    const auto result = run({call(12)});
    Json::Value expected(Json::arrayValue);
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"PCSC Vitale", "Vitale"}, {"PCSC CPS", "CPX"}, {"Autre", "Unknown"}}) {
        Json::Value reader(Json::objectValue);
        reader["name"] = name;
        reader["type"] = type;
        expected.append(reader);
    }
    EXPECT_EQ(result.json(0), expected);
}

TEST_F(ReaderCommands, NoReaderListsAnEmptyArray)
{
    // An empty scenario has no readers, giving an empty array, not null or an error.
    sims.readerScenario("{}");
    const auto result = run({call(12)});
    EXPECT_EQ(result.json(0), Json::Value(Json::arrayValue));
}

TEST_F(ReaderCommands, ReadersInUseReportEachPair)
{
    // Command 13 takes the Vitale reader, then the CPS one, then whether to apply. Command 16 with
    // 0 answers the recorded pair and with 1 the applied pair, both empty before any assignment.
    const auto result = run({call(16, 1), call(16, 0), call(13, "A", "B", 0), call(13, "C", "D", 1), call(16, 0),
                             call(16, 1)});
    EXPECT_EQ(result.answer(0), R"({"status":"ok","result":{"cpx":"","vitale":""}})");
    EXPECT_EQ(result.answer(1), R"({"status":"ok","result":{"cpx":"","vitale":""}})");
    EXPECT_FALSE(result.answer(2)) << "assigning answers nothing";
    EXPECT_EQ(result.answer(4), R"({"status":"ok","result":{"cpx":"B","vitale":"A"}})");
    EXPECT_EQ(result.answer(5), R"({"status":"ok","result":{"cpx":"D","vitale":"C"}})");
    // These log lines show the recorded pair, A and B, not the applied one.
    EXPECT_TRUE(inOrder(session.log(), {"INFO : Lecteurs resource utilisé:", "INFO : CPX: B", "INFO : Vitale: A"}));
    EXPECT_EQ(sims.readerTrace(),
              (std::vector<std::string>{"Lec_InitLecteurs config=\"" + configurationDirectory() +
                                        "\" vitale=\"C\" cps=\"D\""}))
        << "only the applied pair initialises the library";
}

TEST_F(ReaderCommands, SessionsUseTheAppliedReaders)
{
    sims.readerScenario(R"({"readers": [
        {"name": "Lecteur 1", "type": 1, "card": {"kind": "vitale", "etat_carte": 1}},
        {"name": "Lecteur 2", "type": 1, "card": {"kind": "vitale", "etat_carte": 2}}]})");
    // Both readers are Vitale; applying the second makes the session bind to it rather than to the
    // first of its kind, which etat_carte 2 proves. The CPS name "CPS" need not match any reader.
    const auto result = run({call(13, "Lecteur 2", "CPS", 1), call(17, 1), call(19, 1)});
    EXPECT_EQ(result.answer(2), R"({"status":"ok","result":{"etat_carte":2}})");
}

// Command 13 then 16 for both pairs.
struct AssignCase {
    const char* name;
    const char* readers; // JSON array of the scenario's readers
    std::string vitale;
    std::string cps;
    int apply;
    std::pair<std::string, std::string> applied;  // (vitale, cps)
    std::pair<std::string, std::string> recorded; // (vitale, cps)
    std::vector<std::string> log;                 // in this order after "Assignation des lecteurs."
};

class ReaderAssignment : public ReaderCommands, public ::testing::WithParamInterface<AssignCase> {};

std::string pairAnswer(const std::pair<std::string, std::string>& pair)
{
    // The pair is (vitale, cps) but the answer puts "cpx" first, so the order must follow the
    // host's text exactly.
    return R"({"status":"ok","result":{"cpx":")" + pair.second + R"(","vitale":")" + pair.first + R"("}})";
}

TEST_P(ReaderAssignment, ResolvesAutoAndStoresThePair)
{
    const AssignCase& c = GetParam();
    sims.readerScenario(std::string(R"({"readers": )") + c.readers + "}");
    const auto result = run({call(13, c.vitale, c.cps, c.apply), call(16, 1), call(16, 0)});
    EXPECT_EQ(result.answer(1), pairAnswer(c.applied));
    EXPECT_EQ(result.answer(2), pairAnswer(c.recorded));

    std::vector<std::string> log{"INFO : Assignation des lecteurs."};
    log.insert(log.end(), c.log.begin(), c.log.end());
    const auto messages = session.log();
    EXPECT_TRUE(inOrder(messages, log));
    // Counting the "specifié." lines checks that a reader named outright logs no such line;
    // inOrder alone would allow extra ones.
    const auto specified = std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.find("specifié.") != std::string::npos;
    });
    EXPECT_EQ(specified, std::count_if(c.log.begin(), c.log.end(), [](const std::string& m) {
                  return m.find("specifié.") != std::string::npos;
              }));

    const auto trace = sims.readerTrace();
    const std::string init = "Lec_InitLecteurs config=\"" + configurationDirectory() + "\" vitale=\"" + c.applied.first +
                             "\" cps=\"" + c.applied.second + "\"";
    // Lec_InitLecteurs is traced only when the pair is applied.
    EXPECT_EQ(contains(trace, init), c.apply != 0);
}

const char* const kVitaleOnly = R"([{"name": "PCSC Vitale", "type": 1}, {"name": "Clavier", "type": 3}])";
// The CPS readers come before and after the Vitale one, so resolving "auto" or an empty name must
// pick the first reader of type 2, "PCSC CPS", not "PCSC CPS 2".
const char* const kBoth = R"([{"name": "PCSC CPS", "type": 2}, {"name": "PCSC Vitale", "type": 1},
                              {"name": "PCSC CPS 2", "type": 2}])";

// With no PCSC reader of a kind, the name resolves to the plain "Vitale" or "CPS" and the log
// announces GALSS. A recorded empty pair stays empty, while a recorded "auto" is resolved.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderAssignment,
    ::testing::Values(
        AssignCase{"empty_applied_with_a_vitale_reader",
                   kVitaleOnly,
                   "",
                   "",
                   1,
                   {"PCSC Vitale", "CPS"},
                   {"", ""},
                   {"INFO : Aucun lecteur Vitale specifié.", "INFO : Lecteur Vitale PCSC trouvé : PCSC Vitale.",
                    "INFO : Aucun lecteur CPS specifié.", "INFO : Aucun lecteur CPS PCSC disponible, passage en GALSS"}},
        AssignCase{"empty_applied_with_both_readers",
                   kBoth,
                   "",
                   "",
                   1,
                   {"PCSC Vitale", "PCSC CPS"},
                   {"", ""},
                   {"INFO : Aucun lecteur Vitale specifié.", "INFO : Lecteur Vitale PCSC trouvé : PCSC Vitale.",
                    "INFO : Aucun lecteur CPS specifié.", "INFO : Lecteur CPS PCSC trouvé : PCSC CPS."}},
        AssignCase{"empty_applied_without_readers",
                   "[]",
                   "",
                   "",
                   1,
                   {"Vitale", "CPS"},
                   {"", ""},
                   {"INFO : Aucun lecteur Vitale specifié.",
                    "INFO : Aucun lecteur Vitale PCSC disponible, passage en GALSS",
                    "INFO : Aucun lecteur CPS specifié.", "INFO : Aucun lecteur CPS PCSC disponible, passage en GALSS"}},
        AssignCase{"empty_recorded_stays_empty", kBoth, "", "", 0, {"", ""}, {"", ""}, {}},
        AssignCase{"auto_vitale_with_a_named_cps_reader",
                   kBoth,
                   "auto",
                   "PCSC CPS 2",
                   1,
                   {"PCSC Vitale", "PCSC CPS 2"},
                   {"", ""},
                   {"INFO : Aucun lecteur Vitale specifié.", "INFO : Lecteur Vitale PCSC trouvé : PCSC Vitale."}},
        AssignCase{"auto_recorded_is_resolved",
                   kBoth,
                   "auto",
                   "auto",
                   0,
                   {"", ""},
                   {"PCSC Vitale", "PCSC CPS"},
                   {"INFO : Aucun lecteur Vitale specifié.", "INFO : Lecteur Vitale PCSC trouvé : PCSC Vitale.",
                    "INFO : Aucun lecteur CPS specifié.", "INFO : Lecteur CPS PCSC trouvé : PCSC CPS."}}),
    caseName);

TEST(ReaderLibrary, StartUpLogsTheLibraryBesideThePlugin)
{
    HostSession session;
    // A full plug-in bundle, so the library's path can be checked against the plug-in's folder.
    PluginBundle bundle;
    CardSimulators sims;
    session.usePlugin(bundle.pluginPath());
    const auto result = session.run({call(0)}, sims.options());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto messages = session.log();
    const auto timezone = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("INFO : Timezone database path : ", 0) == 0;
    });
    // Each step past the time-zone line is asserted before it is dereferenced, as reading past the
    // end of the vector would be undefined.
    ASSERT_NE(timezone, messages.end());
    ASSERT_NE(timezone + 1, messages.end());
    // The library's location must be the very next line after the time-zone line, with curl's
    // initialisation right after it.
    EXPECT_EQ(*(timezone + 1),
              "INFO : Emplacement de la dll apilec: " + (bundle.pluginFolder() / "libapi_lec.so").string());
    ASSERT_NE(timezone + 2, messages.end());
    EXPECT_EQ(*(timezone + 2), "INFO : Initialisation de CURL.");
}

} // namespace

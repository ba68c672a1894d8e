// Command 5 through the host harness, the test card (SoftHSM2) and the local insurer: the request of each
// of the nine services is built, signed, posted and accepted; the answer comes back as received, or for HRI
// as JSON; the exchange is dumped in the sub-folder named after the service.

#include "teleservice/answer_converters.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/service_rows.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>

namespace {

using namespace testing_support;

constexpr int kSetCode = 1;
constexpr int kExecuteTeleservice = 5;
constexpr int kSetParameter = 9;
constexpr int kSendSoap = 15;

std::string input(const std::string& service)
{
    return readFile(sourceDir() / "tests/data/teleservice" / (service + ".json"));
}

std::string answerFile(const std::string& name)
{
    return readFile(sourceDir() / "sim" / "insurer" / "answers" / (name + ".xml"));
}

const InsurerBundle& bundle()
{
    static const InsurerBundle copy;
    return copy;
}

class ExecuteTeleservice : public ::testing::Test {
protected:
    ExecuteTeleservice()
    {
        session_.usePlugin(bundle().pluginPath());
        session_.useCard(card_);
    }

    // The code, the insurer's URL with the simulator's options, then command 5 with the input.
    HostResult execute(const std::string& inputText, const std::string& options = {}) const
    {
        const std::string url = cardInsurer().lpsUrl("tag=" + marker_ + (options.empty() ? "" : "&" + options));
        return session_.run({call(kSetCode, "", card_.card().pin()), call(kSetParameter, "URL", url),
                             call(kExecuteTeleservice, inputText)});
    }

    std::filesystem::path logFolder() const { return session_.profile().logPath().parent_path(); }

    HostSession session_;
    CardCopy card_;
    std::string marker_ = uniqueMarker();
};

class PostedService : public ExecuteTeleservice, public ::testing::WithParamInterface<ServiceCase> {};

// The insurer checks the content type, the action, the assertion's signature under the card's CA and its
// time: a refused request would come back as a SOAP fault instead of the service's answer.
TEST_P(PostedService, IsAcceptedByTheInsurer)
{
    const std::string& service = GetParam().name;
    const HostResult result = execute(input(service));
    const std::string answer = result.answer(2).value_or("(no answer)");
    std::string sent = answerFile(service);
    if (GetParam().service->convertAnswer == teleservice::answerAsReceived)
        EXPECT_EQ(answer, sent) << "the answer exactly as received";
    else
        EXPECT_EQ(answer, GetParam().service->convertAnswer(sent)) << "the row's conversion of the insurer's answer";
    ASSERT_EQ(cardInsurer().received(marker_).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Services, PostedService, ::testing::ValuesIn(serviceCases()), caseName);

struct HriCase {
    const char* name;
    const char* answer; // the insurer's answer file under hri/
    const char* error;  // the command's failure; empty when it answers JSON
};

class HriAnswer : public ExecuteTeleservice, public ::testing::WithParamInterface<HriCase> {};

TEST_P(HriAnswer, IsTheConvertersJson)
{
    const HostResult result = execute(input("hri"), std::string("answer=hri/") + GetParam().answer);
    if (*GetParam().error) {
        EXPECT_EQ(result.answer(2), errorText(GetParam().error));
        return;
    }
    EXPECT_TRUE(
        matchesExpectedFile(result.answer(2).value_or(""), std::string("hri/") + GetParam().answer + ".json", {}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HriAnswer,
    ::testing::Values(HriCase{"every_nature", "complete", ""}, HriCase{"minimal", "minimal", ""},
                      HriCase{"fault", "fault", "HR_5013 - Bénéficiaire inconnu de l'organisme"},
                      HriCase{"fault_without_subcode", "fault_without_subcode",
                              "Paramètre XML : Valeur soap:Envelope/env:Body/S:Fault/S:Code/S:Subcode/S:Value "
                              "manquante ou non trouve."},
                      HriCase{"missing_element", "missing_element",
                              "Paramètre XML : Valeur ns3:DetailDePrestation manquante ou non trouve."}),
    caseName);

// A reply cut short that still came whole over HTTP (its length said so) parses up to the cut: converted,
// it would answer part of the history as all of it.
TEST_F(ExecuteTeleservice, HriReplyCutShortIsAnError)
{
    const std::string whole = answerFile("hri/complete");
    const auto cut = whole.find("<ns3:ContexteMA>", whole.find("<ns3:ContexteMA>") + 1) + 100;
    const HostResult result = execute(input("hri"), "cut=" + std::to_string(cut));
    const std::string answer = result.answer(2).value_or("(no answer)");
    EXPECT_TRUE(answer.starts_with(R"(err:{"message":"La réponse du web service n'est pas un document XML complet ()"))
        << answer;
}

struct RefusedCase {
    const char* name;
    const char* service; // the input of tests/data/teleservice
    const char* answer;  // the insurer's answer file
    const char* error;
};

class RefusedAnswer : public ExecuteTeleservice, public ::testing::WithParamInterface<RefusedCase> {};

// An answer that is not well-formed XML in UTF-8 was passed on changed (a byte that is no UTF-8 read as
// another character, a text cut at "&#0;"): it is refused, whatever the service, naming the byte.
TEST_P(RefusedAnswer, NamesWhereItIsWrong)
{
    const HostResult result = execute(input(GetParam().service), std::string("answer=") + GetParam().answer);
    EXPECT_EQ(result.answer(2), errorText(GetParam().error));
    EXPECT_EQ(count(session_.log(), std::string("ERROR: ") + GetParam().error), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedAnswer,
    ::testing::Values(
        RefusedCase{"hri_latin1", "hri", "broken/latin1",
                    "La réponse du web service n'est pas de l'UTF-8 valide (0xE9 à l'octet 467) : elle est refusée."},
        RefusedCase{"hri_cut_sequence", "hri", "broken/cut_sequence",
                    "La réponse du web service n'est pas de l'UTF-8 valide (0xC3 à l'octet 465) : elle est refusée."},
        RefusedCase{"hri_nul_reference", "hri", "broken/nul_reference",
                    "La réponse du web service n'est pas un document XML bien formé (référence au caractère U+0000, "
                    "interdit en XML, à l'octet 465) : elle est refusée."},
        RefusedCase{"imt_latin1", "imt", "broken/latin1",
                    "La réponse du web service n'est pas de l'UTF-8 valide (0xE9 à l'octet 467) : elle est refusée."}),
    caseName);

TEST_F(ExecuteTeleservice, PlainHttpUrlIsRefused)
{
    const std::string url = cardInsurer().pkiUrl("valid", marker_) + "/lps";
    const HostResult result = session_.run({call(kSetCode, "", card_.card().pin()), call(kSetParameter, "URL", url),
                                            call(kExecuteTeleservice, input("imt"))});
    EXPECT_EQ(result.answer(2),
              errorText("L'adresse du web service doit commencer par https:// : " + url + " est refusée."));
    EXPECT_TRUE(cardInsurer().received(marker_).empty());
}

// The answer reaches the host whole; the dump and the log each keep one copy of it, cut past 2 MiB.
TEST_F(ExecuteTeleservice, LargeAnswerIsDumpedAndLoggedOnceCut)
{
    constexpr std::size_t kSize = 3 * 1024 * 1024;
    const HostResult result = execute(input("imt"), "pad=" + std::to_string(kSize));
    EXPECT_EQ(result.answer(2).value_or("").size(), kSize);
    // The simulator pads the answer with a comment of "x".
    const auto copies = [](const std::string& text) {
        const std::string padding = "<!-- xxxxxxxx";
        std::size_t found = 0;
        for (auto at = text.find(padding); at != std::string::npos; at = text.find(padding, at + 1))
            ++found;
        return found;
    };
    std::vector<std::filesystem::path> answers;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder() / "IMT"))
        if (entry.path().filename().string().ends_with("_answer.xml"))
            answers.push_back(entry.path());
    ASSERT_EQ(answers.size(), 1u);
    const std::string dump = readFile(answers[0]);
    EXPECT_EQ(copies(dump), 1u);
    EXPECT_LT(dump.size(), kSize);
    EXPECT_NE(dump.find("octets de plus non écrits, sur 3145728]"), std::string::npos);
    const std::string logText = session_.profile().log();
    EXPECT_EQ(copies(logText), 1u);
    EXPECT_LT(logText.size(), kSize);
}

TEST_F(ExecuteTeleservice, DumpsTheExchangeInTheServicesFolder)
{
    const HostResult result = execute(input("imt"));
    ASSERT_EQ(result.answer(2), answerFile("imt"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder() / "IMT"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with("curl_") && names[0].ends_with("_answer.xml")) << names[0];
    EXPECT_TRUE(names[1].starts_with("curl_") && names[1].ends_with("_request.xml")) << names[1];
    EXPECT_NE(readFile(logFolder() / "IMT" / names[1]).find("urn:MT:3.0.0:LireMT"), std::string::npos);
}

// A SOAP envelope as a host prepares it for command 15, with a WS-Addressing action and no assertion (the
// insurer answers it with a SOAP fault, an answer as good as any here).
std::string preparedRequest(const std::string& action)
{
    return R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" )"
           R"(xmlns:add="http://www.w3.org/2005/08/addressing"><soap:Header><add:Action>)" +
           action + "</add:Action></soap:Header><soap:Body/></soap:Envelope>";
}

// The names of a folder's files, sorted.
std::vector<std::string> filesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Command 15 dumps its exchange as command 5 does (the request, the answer, and the warning of an answer
// whose gzip does not inflate), in the folder of the service whose action its request carries; a request no
// service has goes to a folder of its own. A command 5 before it changes nothing to that.
TEST_F(ExecuteTeleservice, Command15DumpsInTheFolderOfItsService)
{
    const std::string url = cardInsurer().lpsUrl("tag=" + marker_);
    const std::string corrupt = cardInsurer().lpsUrl("tag=" + marker_ + "&encoding=corrupt-gzip");
    const HostResult result = session_.run(
        {call(kSetCode, "", card_.card().pin()), call(kSetParameter, "URL", url), call(kExecuteTeleservice, input("ald")),
         call(kSetParameter, "URL", corrupt), call(kSendSoap, preparedRequest("urn:MT:3.0.0:LireMT"), "{}"),
         call(kSendSoap, "<commande15/>", "{}")});
    ASSERT_EQ(result.answer(2), answerFile("ald"));
    ASSERT_EQ(cardInsurer().received(marker_).size(), 3u);

    EXPECT_EQ(filesOf(logFolder()), (std::vector<std::string>{"ALD", "IMT", "SendSoap", "logKavoPlug.log"}));
    for (const auto& [folder, request] :
         {std::pair{"IMT", std::string("urn:MT:3.0.0:LireMT")}, std::pair{"SendSoap", std::string("<commande15/>")}}) {
        const std::vector<std::string> names = filesOf(logFolder() / folder);
        ASSERT_EQ(names.size(), 3u) << folder;
        EXPECT_TRUE(names[0].starts_with("curl_") && names[0].ends_with("_answer.xml")) << names[0];
        EXPECT_TRUE(names[1].ends_with("_request.xml")) << names[1];
        EXPECT_TRUE(names[2].ends_with("_warning.txt")) << names[2];
        EXPECT_NE(readFile(logFolder() / folder / names[1]).find(request), std::string::npos) << folder;
        EXPECT_EQ(readFile(logFolder() / folder / names[2]),
                  "Exception during zlib decompression: (-3) incorrect header check\n");
    }
    EXPECT_EQ(filesOf(logFolder() / "ALD").size(), 2u) << "command 5's request and answer";
}

struct RetentionCase {
    const char* name;
    std::optional<std::string> days; // "dump_RetentionDays", unset when none
    bool oldKept;
};

class DumpFileRetention : public ExecuteTeleservice, public ::testing::WithParamInterface<RetentionCase> {};

// Dump files hold patients' data: a request's dump files replace none of the folder's, but those of
// exchanges older than the days kept are removed then, and nothing else.
TEST_P(DumpFileRetention, RemovesTheFoldersOldDumpFiles)
{
    const auto folder = logFolder() / "IMT";
    std::filesystem::create_directories(folder);
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::days(89));
    std::tm utc{};
    gmtime_r(&before, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H_%M_%SZ", &utc);
    const std::string recent = "curl_" + std::string(stamp) + "_answer.xml";
    for (const std::string& name : {std::string("curl_2020-01-01T00_00_00Z_answer.xml"),
                                    std::string("curl_2020-01-01T00_00_00Z_request.xml"), recent,
                                    std::string("notes.txt")})
        std::ofstream(folder / name) << "<x/>\n";
    std::vector<std::string> lines;
    if (GetParam().days)
        lines.push_back(call(kSetParameter, "dump_RetentionDays", *GetParam().days));
    lines.push_back(call(kSetCode, "", card_.card().pin()));
    lines.push_back(call(kSetParameter, "URL", cardInsurer().lpsUrl("tag=" + marker_)));
    lines.push_back(call(kExecuteTeleservice, input("imt")));
    const HostResult result = session_.run(lines);
    ASSERT_EQ(result.answers.back(), answerFile("imt"));

    const std::vector<std::string> names = filesOf(folder);
    EXPECT_EQ(std::count(names.begin(), names.end(), "curl_2020-01-01T00_00_00Z_answer.xml"), GetParam().oldKept);
    EXPECT_EQ(std::count(names.begin(), names.end(), "curl_2020-01-01T00_00_00Z_request.xml"), GetParam().oldKept);
    EXPECT_EQ(std::count(names.begin(), names.end(), recent), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "notes.txt"), 1);
    EXPECT_EQ(names.size(), GetParam().oldKept ? 6u : 4u) << "and the exchange's request and answer";
}

INSTANTIATE_TEST_SUITE_P(Days, DumpFileRetention,
                         ::testing::Values(RetentionCase{"ninety_by_default", std::nullopt, false},
                                           RetentionCase{"zero_keeps_them", "0", true},
                                           RetentionCase{"ten_years", "3650", true}),
                         caseName);

TEST_F(ExecuteTeleservice, TheCodeNeverLeavesThePlugin)
{
    const HostResult result = execute(input("aat4"));
    const std::string pin = card_.card().pin();
    // The signature, certificates and identifiers in the log and dumps may hold the digits by chance.
    for (const auto& answer : result.answers)
        EXPECT_FALSE(containsWord(answer.value_or(""), pin));
    EXPECT_FALSE(containsWord(readFile(session_.profile().logPath()), pin));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logFolder())) {
        if (!entry.is_regular_file())
            continue;
        EXPECT_FALSE(containsWord(readFile(entry.path()), pin)) << entry.path();
    }
}

} // namespace

// The HRI answer as JSON: the local insurer's answer files converted and written as command 5 writes
// them, compared with expected files; faults, missing elements and answers that are no well-formed XML in
// UTF-8 as the command's failure texts; the small rules of the conversion on hand-made answers; the
// plug-in's text against the JSON library's (the reference: pugixml's tree, the library's values and
// default writer) on every HRI answer of the repository and on answers made to reach the corners of the
// rules and of the escaping; and shapes whose size is their count of elements or their depth.

#include "hri/answer_json.h"
#include "teleservice/answer_converters.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_runner.h"
#include "tests/support/hri_reference.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"
#include "tests/support/xml_oracle.h"
#include "xml/reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using namespace testing_support;

std::string answerFile(const std::string& name)
{
    return readFile(sourceDir() / "sim" / "insurer" / "answers" / "hri" / (name + ".xml"));
}

// What command 5 answers for the text.
std::string converted(std::string answer) { return teleservice::answerAsHriJson(answer); }

// Its failure's message, as the host reads it.
std::string failure(const std::string& answer)
{
    try {
        return "(converted) " + converted(answer);
    } catch (const std::exception& e) {
        return e.what();
    }
}

struct ConvertedCase {
    const char* answer;   // sim/insurer/answers/hri/ANSWER.xml
    const char* expected; // tests/data/hri/EXPECTED
};

class HriAnswerFile : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(HriAnswerFile, ConvertsToTheExpectedJson)
{
    EXPECT_TRUE(
        matchesExpectedFile(converted(answerFile(GetParam().answer)), std::string("hri/") + GetParam().expected, {}));
}

INSTANTIATE_TEST_SUITE_P(Answers, HriAnswerFile,
                         ::testing::Values(ConvertedCase{"complete", "complete.json"},
                                           ConvertedCase{"minimal", "minimal.json"}),
                         [](const auto& info) { return std::string(info.param.answer); });

// An answer whose CURMED holds the general information, then `contexts`.
std::string answerWith(const std::string& contexts)
{
    return R"(<soap:Envelope xmlns:soap="urn:s" xmlns:env="urn:s" xmlns:ns3="urn:c" xmlns:ns4="urn:h">)"
           R"(<env:Body><ns4:ConsulterHistoriqueResponse><ns3:CURMED>)"
           R"(<ns3:Date>2026-03-02</ns3:Date><ns3:Fonction>9</ns3:Fonction>)"
           R"(<ns3:Couverture><ns3:Assureur><ns3:Pmorale><ns3:RaisonSociale>R</ns3:RaisonSociale>)"
           R"(</ns3:Pmorale></ns3:Assureur></ns3:Couverture>)" +
           contexts + "</ns3:CURMED></ns4:ConsulterHistoriqueResponse></env:Body></soap:Envelope>";
}

struct FailureCase {
    const char* name;
    std::string answer;
    std::string message;
};

class HriFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HriFailure, EndsTheCommandWithItsMessage) { EXPECT_EQ(failure(GetParam().answer), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(
    Answers, HriFailure,
    ::testing::Values(
        FailureCase{"fault", answerFile("fault"), "HR_5013 - Bénéficiaire inconnu de l'organisme"},
        FailureCase{"fault_without_subcode", answerFile("fault_without_subcode"),
                    "Paramètre XML : Valeur soap:Envelope/env:Body/S:Fault/S:Code/S:Subcode/S:Value manquante ou "
                    "non trouve."},
        FailureCase{"missing_element", answerFile("missing_element"),
                    "Paramètre XML : Valeur ns3:DetailDePrestation manquante ou non trouve."},
        FailureCase{"not_xml", "Service Unavailable",
                    "Paramètre XML : Valeur soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse manquante ou non "
                    "trouve."},
        FailureCase{"other_prefixes",
                    R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body/></s:Envelope>)",
                    "Paramètre XML : Valeur soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse manquante ou non "
                    "trouve."},
        // Bytes that are no UTF-8, and a reference to a character XML forbids, were once answered changed.
        FailureCase{"latin1_byte", answerWith("<ns3:ContexteMA><ns3:Nature>Caf\xE9 (x) fin</ns3:Nature></ns3:ContexteMA>"),
                    "La réponse du web service n'est pas de l'UTF-8 valide (0xE9 à l'octet 364) : elle est refusée."},
        FailureCase{"cut_sequence", answerWith("<ns3:ContexteMA><ns3:Nature>A\xC3(B</ns3:Nature></ns3:ContexteMA>"),
                    "La réponse du web service n'est pas de l'UTF-8 valide (0xC3 à l'octet 362) : elle est refusée."},
        FailureCase{"reference_to_nul", answerWith("<ns3:ContexteMA><ns3:Nature>A&#0;B</ns3:Nature></ns3:ContexteMA>"),
                    "La réponse du web service n'est pas un document XML bien formé (référence au caractère U+0000, "
                    "interdit en XML, à l'octet 362) : elle est refusée."},
        FailureCase{"cut_short", answerFile("complete").substr(0, 2000),
                    "La réponse du web service n'est pas un document XML complet (document coupé au milieu d'une "
                    "balise, à l'octet 2000) : elle est refusée."},
        FailureCase{"cut_short_in_a_text", answerFile("complete").substr(0, 1341),
                    "La réponse du web service n'est pas un document XML complet (élément « ns3:Code » non fermé, à "
                    "l'octet 1341) : elle est refusée."},
        // A fault or a missing element read past a fault of the document: the document's fault is answered.
        FailureCase{"fault_then_malformed", answerFile("fault") + "<x/>",
                    "La réponse du web service n'est pas un document XML bien formé (second élément racine, à "
                    "l'octet 506) : elle est refusée."}),
    caseName);

Json::Value contexts(const std::string& xml) { return parseJson(converted(answerWith(xml)))["ContextesMA"]; }

std::string coded(const char* code)
{
    return std::string("<ns3:Code>") + code + "</ns3:Code><ns3:Libelle>" + code + "</ns3:Libelle>";
}

TEST(HriConverter, EveryBuilderNumbersTheCareLinesAfterTheNature)
{
    const std::string line = "<ns3:Soin><ns3:Cadre L=\"x\">" + coded("C") +
                             "</ns3:Cadre><ns3:PrestationFacturee><ns3:Nature>" + coded("N") +
                             "</ns3:Nature><ns3:AttributProf>" + coded("A") +
                             "</ns3:AttributProf><ns3:DetailDePrestation><ns3:Delivre>" + coded("D") +
                             "</ns3:Delivre><ns3:Quantite>1</ns3:Quantite></ns3:DetailDePrestation>"
                             "</ns3:PrestationFacturee></ns3:Soin>";
    for (const char* nature : {"AM", "LB", "RD"}) {
        const Json::Value lines = contexts("<ns3:ContexteMA><ns3:Nature>" + std::string(nature) + "</ns3:Nature>" +
                                           line + line + line + "</ns3:ContexteMA>")[nature];
        ASSERT_EQ(lines.size(), 3u) << nature;
        for (const Json::Value& entry : lines)
            EXPECT_EQ(entry["Nature"], "Prestation") << nature;
    }
}

TEST(HriConverter, OnlyTheFirstNatureIsLeftOut)
{
    const Json::Value lines = contexts("<ns3:ContexteMA><ns3:Nature>AM</ns3:Nature><ns3:Nature/>"
                                       "<ns3:Soin><ns3:ActeFacture><ns3:Acte>" +
                                       coded("X") + "</ns3:Acte></ns3:ActeFacture></ns3:Soin></ns3:ContexteMA>")["AM"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].isNull());
    EXPECT_EQ(lines[1]["Data"]["Code"], "X");
}

TEST(HriConverter, ContextWithoutLinesGivesAnEmptyArrayAndWithoutNatureFails)
{
    EXPECT_EQ(contexts("<ns3:ContexteMA><ns3:Nature>OF</ns3:Nature></ns3:ContexteMA>")["OF"],
              Json::Value(Json::arrayValue));
    EXPECT_EQ(failure(answerWith("<ns3:ContexteMA><ns3:Soin/></ns3:ContexteMA>")),
              "Paramètre XML : Valeur ns3:Nature manquante ou non trouve.");
}

TEST(HriConverter, MissingGeneralInformationNamesItsPath)
{
    const std::string answer = answerWith("");
    const auto start = answer.find("<ns3:Couverture>");
    const auto end = answer.find("</ns3:Couverture>") + std::string("</ns3:Couverture>").size();
    EXPECT_EQ(failure(answer.substr(0, start) + answer.substr(end)),
              "Paramètre XML : Valeur ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale manquante ou non "
              "trouve.");
}

} // namespace

// The text command 5 answers, or its failure's message, by the plug-in's writer and by the reference.
std::string outcome(std::string (*convert)(std::string_view), const std::string& answer)
{
    try {
        return convert(answer);
    } catch (const xml::NotWellFormed&) {
        throw;
    } catch (const std::runtime_error& e) {
        return std::string("error: ") + e.what();
    }
}

std::string pluginText(std::string_view answer)
{
    std::string reply(answer);
    return hri::answerJson(reply);
}

// An answer the strict reader refuses (the fuzzer keeps some) is one libxml2 refuses too, or one refused on
// purpose (a DOCTYPE, another encoding); every other is converted as the reference converts it.
void expectSameAsTheLibrary(const std::string& answer, const std::string& name)
{
    try {
        EXPECT_EQ(outcome(pluginText, answer), outcome(referenceHriJson, answer)) << name;
    } catch (const xml::NotWellFormed& e) {
        EXPECT_TRUE(refusalAgrees(answer)) << name << ": " << e.what();
    }
}

TEST(HriJsonText, IsTheLibrarysOnEveryHriAnswerOfTheRepository)
{
    int answers = 0;
    for (const char* folder :
         {"sim/insurer/answers", "tests/data/fuzz-corpus/hri_answer", "tests/data/fuzz-regressions/hri_answer"}) {
        if (!std::filesystem::exists(sourceDir() / folder))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceDir() / folder)) {
            if (!entry.is_regular_file())
                continue;
            expectSameAsTheLibrary(readFile(entry.path()), entry.path().string());
            ++answers;
        }
    }
    EXPECT_GE(answers, 18);
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A care line: the billed service and the act as given.
std::string careLine(const std::string& inside) { return "<ns3:Soin>" + inside + "</ns3:Soin>"; }

std::string context(const std::string& nature, const std::string& inside)
{
    return "<ns3:ContexteMA><ns3:Nature>" + nature + "</ns3:Nature>" + inside + "</ns3:ContexteMA>";
}

struct MadeAnswer {
    const char* name;
    std::string contexts; // inside CURMED, after the general information
};

void PrintTo(const MadeAnswer& made, std::ostream* out) { *out << made.name; }

class HriJsonTextMade : public ::testing::TestWithParam<MadeAnswer> {};

TEST_P(HriJsonTextMade, IsTheLibrarys) { expectSameAsTheLibrary(answerWith(GetParam().contexts), GetParam().name); }

const std::string kBilled = "<ns3:PrestationFacturee><ns3:Date>d1</ns3:Date><ns3:Risque>r1</ns3:Risque>"
                            "<ns3:Coefficient>2</ns3:Coefficient><ns3:Nature L=\"N\">" +
                            coded("N") + "</ns3:Nature><ns3:AttributProf>" + coded("P") +
                            "</ns3:AttributProf><ns3:DetailDePrestation><ns3:Delivre>" + coded("D") +
                            "</ns3:Delivre><ns3:Quantite>3</ns3:Quantite></ns3:DetailDePrestation>"
                            "</ns3:PrestationFacturee>";
const std::string kAct = "<ns3:ActeFacture><ns3:Date>d2</ns3:Date><ns3:Exoneration>e2</ns3:Exoneration><ns3:Acte>" +
                         coded("A") + "</ns3:Acte></ns3:ActeFacture>";
const std::string kCadre = "<ns3:Cadre L=\"C\">" + coded("C") + "</ns3:Cadre>";
const std::string kExecutant = "<ns3:Executant><ns3:AttributProf>" + coded("E") + "</ns3:AttributProf></ns3:Executant>";
const std::string kStoppage = "<ns3:ArretDeTravail><ns3:Debut>a</ns3:Debut><ns3:Fin>b</ns3:Fin></ns3:ArretDeTravail>"
                              "<ns3:ServiceFacture><ns3:Date>s</ns3:Date></ns3:ServiceFacture>";
const std::string kStay = "<ns3:Hospitalisation><ns3:Debut>a</ns3:Debut><ns3:Fin>b</ns3:Fin></ns3:Hospitalisation>";
// Texts the library escapes: quotes, the controls XML allows (raw and as references), every UTF-8 length.
const std::string kOddText = "q&quot;b\\s/ t\tn&#10;r&#13;c&#x7f;\x7f"
                             "\xc3\xa9\xe2\x82\xac\xf0\x9f\xa9\xba|\xef\xbf\xbd|&#xFFFD;&#x10FFFF;";
// Bytes that are no UTF-8 (a lone continuation, a cut sequence, a surrogate, beyond U+10FFFF, a lead of
// five bytes, over-long forms) and controls XML forbids: each answer holding one is refused.
const std::string kNoUtf8Text[] = {"\x80x",         "\xc3|",          "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8z",
                                   "\xe0\x80\x80", "\xc1\xbf",       "\xf0\x80\x80\x80", "c\x01",         "&#0;x"};

INSTANTIATE_TEST_SUITE_P(
    Answers, HriJsonTextMade,
    ::testing::Values(
        MadeAnswer{"no_context", ""},
        MadeAnswer{"natures_in_the_librarys_order",
                   context("b", "") + context("AM", "") + context("A", "") + context("AMX", "") + context("a", "") +
                       context("\xc3\xa9", "") + context("", "") +
                       context("IJ", kStoppage + "<ns3:Execution><ns3:X>"
                                                 "<ns3:PrestationFacturee><ns3:Quantite>1"
                                                 "</ns3:Quantite></ns3:PrestationFacturee>"
                                                 "</ns3:X></ns3:Execution>")},
        MadeAnswer{"every_member_of_a_line", context("AM", careLine(kCadre + kBilled + kExecutant)) +
                                                 context("LB", careLine(kCadre + kBilled)) +
                                                 context("RD", careLine(kCadre + kBilled))},
        MadeAnswer{"billed_service_and_act_in_one_line",
                   context("AM", careLine(kBilled + kAct)) + context("OF", careLine(kAct + kBilled)) +
                       context("RD", careLine(kAct + kBilled)) + context("TR", careLine(kAct))},
        MadeAnswer{"lines_never_written_before_and_after",
                   context("AM", "<ns3:Remarque/>" + careLine("") + careLine(kAct) + "<ns3:Nature>AM</ns3:Nature>" +
                                     careLine("") + "<ns3:Remarque/>")},
        MadeAnswer{"a_context_replaces_the_one_before",
                   context("AM", careLine(kAct) + careLine(kAct) + careLine(kAct)) + context("AM", careLine(kCadre)) +
                       context("XX", careLine(kAct)) + context("AM", "")},
        MadeAnswer{"stoppages_and_stays_add_up",
                   context("IJ", kStoppage + "<ns3:RepriseActivite><ns3:Type>TP</ns3:Type></ns3:RepriseActivite>"
                                             "<ns3:Execution>text<ns3:I><ns3:Exoneration>x</ns3:Exoneration>"
                                             "<ns3:Risque>r</ns3:Risque><ns3:PrestationFacturee><ns3:Quantite>"
                                             "5</ns3:Quantite></ns3:PrestationFacturee></ns3:I></ns3:Execution>") +
                       context("CP", kStay + "<ns3:ServiceFacture/>") +
                       context("CP", kStay +
                                         "<ns3:ServiceFacture><ns3:Exoneration>e</ns3:Exoneration>"
                                         "</ns3:ServiceFacture>" +
                                         careLine(kCadre) + "<ns3:Sejour><ns3:Cadre L=\"2\">" + coded("Z") +
                                         "</ns3:Cadre></ns3:Sejour>") +
                       context("CP", "<ns3:Hospitalisation><ns3:Debut>a</ns3:Debut><ns3:Fin>b</ns3:Fin>" + kCadre +
                                         "</ns3:Hospitalisation><ns3:ServiceFacture><ns3:Date>x</ns3:Date>"
                                         "</ns3:ServiceFacture>")},
        MadeAnswer{"completudes_before_and_after_the_contexts",
                   "<ns3:Completude><ns3:Debut>1</ns3:Debut><ns3:Fin>2</ns3:Fin></ns3:Completude>" +
                       context("TR", careLine(kAct)) +
                       "<ns3:Completude Q=\"Q\"><ns3:Fin>4</ns3:Fin><ns3:Debut>3</ns3:Debut></ns3:Completude>"},
        MadeAnswer{"mixed_content_and_sections",
                   context("AM", careLine("<ns3:ActeFacture><ns3:Acte L=\"\"><ns3:Code>a<x/>b</ns3:Code>"
                                          "<ns3:Libelle><![CDATA[c<d>]]>e</ns3:Libelle></ns3:Acte></ns3:ActeFacture>") +
                                     careLine("<ns3:ActeFacture><ns3:Acte><ns3:Code><x/>late</ns3:Code>"
                                              "<ns3:Libelle>  </ns3:Libelle></ns3:Acte></ns3:ActeFacture>"))},
        MadeAnswer{"texts_the_library_escapes",
                   "<ns3:Completude Q=\"" + kOddText + "\"><ns3:Debut>" + kOddText + "</ns3:Debut><ns3:Fin>x" +
                       "</ns3:Fin></ns3:Completude>" + context(kOddText, "") +
                       context("AM", careLine("<ns3:Cadre L=\"" + kOddText + "\"><ns3:Code>" + kOddText +
                                              "</ns3:Code><ns3:Libelle/></ns3:Cadre>"))},
        // The first pass over the lines fails before the second, whatever the lines' order.
        MadeAnswer{"first_pass_failure_wins",
                   context("AM", careLine("<ns3:PrestationFacturee/>") + careLine("<ns3:ActeFacture/>"))},
        MadeAnswer{"second_pass_failure", context("LB", careLine(kAct) + careLine("<ns3:PrestationFacturee/>") +
                                                            careLine("<ns3:PrestationFacturee><ns3:DetailDePrestation/>"
                                                                     "</ns3:PrestationFacturee>"))},
        MadeAnswer{"failures_of_a_stoppage",
                   context("IJ", kStoppage + "<ns3:Execution/>") + context("IJ", "<ns3:ArretDeTravail/>")},
        MadeAnswer{"failure_of_a_stay", context("CP", kStay + "<ns3:ServiceFacture/><ns3:S><ns3:Cadre/></ns3:S>")},
        MadeAnswer{"failure_after_a_context", context("AM", careLine(kAct)) + context("IJ", "")},
        // The nature may come after lines: they are read by its rule all the same, numbered as they came.
        MadeAnswer{"lines_before_the_nature", "<ns3:ContexteMA>" + careLine(kCadre + kBilled) + careLine("") +
                                                  careLine(kAct) + "<ns3:Nature>LB</ns3:Nature>" + careLine(kBilled) +
                                                  "</ns3:ContexteMA>"},
        MadeAnswer{"failures_before_the_nature", "<ns3:ContexteMA>" + careLine("<ns3:PrestationFacturee/>") +
                                                     "<ns3:Nature>LB</ns3:Nature>" + careLine("<ns3:ActeFacture/>") +
                                                     "</ns3:ContexteMA>"},
        MadeAnswer{"stay_whose_cadres_come_first", "<ns3:ContexteMA>" + careLine(kCadre) + "<ns3:Nature>CP</ns3:Nature>" +
                                                       kStay + "<ns3:ServiceFacture/></ns3:ContexteMA>"},
        MadeAnswer{"no_nature_after_lines", "<ns3:ContexteMA>" + careLine(kAct) + "</ns3:ContexteMA>"},
        // Written three times longer than read (each "é" as \u00e9): more than the room made at first.
        MadeAnswer{"text_longer_written_than_read",
                   context("AM", careLine("<ns3:ActeFacture><ns3:Acte L=\"\"><ns3:Code>" + repeated("\xc3\xa9", 5000) +
                                          "</ns3:Code><ns3:Libelle/></ns3:Acte></ns3:ActeFacture>"))}),
    [](const auto& info) { return info.param.name; });

// Wherever a text that is no UTF-8 or holds a control XML forbids stands, the whole answer is refused, as
// libxml2 refuses it: nothing of it reaches the host changed.
TEST(HriAnswer, TextsThatAreNoUtf8AreRefusedWherever)
{
    for (const std::string& bad : kNoUtf8Text) {
        std::vector<std::string> answers = {
            answerWith(context(bad, "")),
            answerWith(context("AM", careLine("<ns3:Cadre L=\"" + bad + "\">" + coded("C") + "</ns3:Cadre>")))};
        // In a comment, which the conversion never reads, a reference is no reference.
        if (!bad.starts_with("&"))
            answers.push_back(answerWith("<!-- " + bad + " -->" + context("AM", careLine(kAct))));
        for (const std::string& answer : answers) {
            EXPECT_TRUE(failure(answer).starts_with("La réponse du web service n'est pas ")) << failure(answer);
            EXPECT_FALSE(libxml2WellFormed(answer)) << answer;
        }
    }
}

// Shapes whose cost could follow the count of elements or their depth rather than what the host gets:
// a million care lines nothing is written into before one that is, and an element nested 200,000 deep.
TEST(HriAnswer, DegenerateShapesConvert)
{
    constexpr std::size_t kEmpty = 1000000;
    std::string lines;
    lines.reserve(kEmpty * 4 + 200);
    for (std::size_t i = 0; i < kEmpty; ++i)
        lines += "<x/>";
    const Json::Value nulls = parseJson(converted(answerWith(context("AM", lines + careLine(kAct)))))["ContextesMA"]["AM"];
    ASSERT_EQ(nulls.size(), kEmpty + 1);
    EXPECT_TRUE(nulls[0].isNull());
    EXPECT_TRUE(nulls[static_cast<Json::ArrayIndex>(kEmpty - 1)].isNull());
    EXPECT_EQ(nulls[static_cast<Json::ArrayIndex>(kEmpty)]["Nature"], "Acte");

    constexpr std::size_t kDepth = 200000;
    std::string deep;
    for (std::size_t i = 0; i < kDepth; ++i)
        deep += "<d>";
    for (std::size_t i = 0; i < kDepth; ++i)
        deep += "</d>";
    const Json::Value lone =
        parseJson(converted(answerWith(context("TR", careLine(kAct + "<ns3:Remarque>" + deep + "</ns3:Remarque>")))));
    EXPECT_EQ(lone["ContextesMA"]["TR"][0]["Nature"], "Acte");
}

// The HRI answer as JSON: the local insurer's answer files converted and written as command 5 writes
// them (the library's default writer), compared with expected files; faults and missing elements as the
// command's failure texts; and the small rules of the conversion on hand-made answers.

#include "teleservice/hri_converter.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_runner.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <sstream>

namespace {

using namespace testing_support;

// Reads sim/insurer/answers/hri/NAME.xml under the source directory; the name is given without its
// extension.
std::string answerFile(const std::string& name)
{
    return readFile(sourceDir() / "sim" / "insurer" / "answers" / "hri" / (name + ".xml"));
}

// What command 5 answers for the text: the JSON written with the default stream writer.
std::string converted(const std::string& answer)
{
    pugi::xml_document document;
    // The parse result is not checked: the converter gets whatever pugixml kept, and the not_xml
    // case relies on it to fail on the response path.
    document.load_string(answer.c_str());
    std::ostringstream out;
    // operator<< writes the Json::Value with the JSON library's default stream writer, so the
    // expected files carry that writer's layout.
    out << teleservice::HRIConverter().convert(document);
    return out.str();
}

// Only std::runtime_error is caught; any other exception leaves the test. A text that converts
// comes back prefixed "(converted) ", so the mismatch shows the JSON instead of passing silently.
std::string failure(const std::string& answer)
{
    try {
        return "(converted) " + converted(answer);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

struct ConvertedCase {
    // The name has no extension, and it also names the test case.
    const char* answer;   // sim/insurer/answers/hri/ANSWER.xml
    const char* expected; // tests/data/hri/EXPECTED
};

class HriAnswerFile : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(HriAnswerFile, ConvertsToTheExpectedJson)
{
    EXPECT_TRUE(
        matchesExpectedFile(converted(answerFile(GetParam().answer)), std::string("hri/") + GetParam().expected, {}));
}

// Each case is named after its answer file, e.g. "complete".
INSTANTIATE_TEST_SUITE_P(Answers, HriAnswerFile,
                         ::testing::Values(ConvertedCase{"complete", "complete.json"},
                                           ConvertedCase{"minimal", "minimal.json"}),
                         [](const auto& info) { return std::string(info.param.answer); });

struct FailureCase {
    const char* name;
    std::string answer;
    std::string message;
};

class HriFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HriFailure, EndsTheCommandWithItsMessage) { EXPECT_EQ(failure(GetParam().answer), GetParam().message); }

// A fault with a subcode gives that code and its text, while one without a subcode names the
// subcode path. An envelope under other prefixes with an empty body fails at the same response
// path as a text that is not XML at all.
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
                    "trouve."}),
    caseName);

// An answer whose CURMED holds the general information, then `contexts`.
std::string answerWith(const std::string& contexts)
{
    // soap and env are bound to one URN. CURMED always carries Date, Fonction and the insurer's
    // RaisonSociale, so only the appended contexts vary; MissingGeneralInformationNamesItsPath
    // cuts the Couverture out again.
    return R"(<soap:Envelope xmlns:soap="urn:s" xmlns:env="urn:s" xmlns:ns3="urn:c" xmlns:ns4="urn:h">)"
           R"(<env:Body><ns4:ConsulterHistoriqueResponse><ns3:CURMED>)"
           R"(<ns3:Date>2026-03-02</ns3:Date><ns3:Fonction>9</ns3:Fonction>)"
           R"(<ns3:Couverture><ns3:Assureur><ns3:Pmorale><ns3:RaisonSociale>R</ns3:RaisonSociale>)"
           R"(</ns3:Pmorale></ns3:Assureur></ns3:Couverture>)" +
           contexts + "</ns3:CURMED></ns4:ConsulterHistoriqueResponse></env:Body></soap:Envelope>";
}

// Returns the "ContextesMA" member, which the tests index by each context's Nature text.
Json::Value contexts(const std::string& xml)
{
    pugi::xml_document document;
    document.load_string(answerWith(xml).c_str());
    return teleservice::HRIConverter().convert(document)["ContextesMA"];
}

std::string coded(const char* code)
{
    // coded("C") gives <ns3:Code>C</ns3:Code><ns3:Libelle>C</ns3:Libelle>.
    return std::string("<ns3:Code>") + code + "</ns3:Code><ns3:Libelle>" + code + "</ns3:Libelle>";
}

TEST(HriConverter, EveryBuilderNumbersTheCareLinesAfterTheNature)
{
    // One Soin with its Cadre and a billed service holding Nature, AttributProf and a detail with
    // Delivre and a quantity of 1.
    const std::string line = "<ns3:Soin><ns3:Cadre L=\"x\">" + coded("C") +
                             "</ns3:Cadre><ns3:PrestationFacturee><ns3:Nature>" + coded("N") +
                             "</ns3:Nature><ns3:AttributProf>" + coded("A") +
                             "</ns3:AttributProf><ns3:DetailDePrestation><ns3:Delivre>" + coded("D") +
                             "</ns3:Delivre><ns3:Quantite>1</ns3:Quantite></ns3:DetailDePrestation>"
                             "</ns3:PrestationFacturee></ns3:Soin>";
    // Each of the three natures must give three entries for three identical lines, each with
    // Nature "Prestation"; the nature is streamed so a failure names it.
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
    // The first Nature names the key and gives no entry; the empty second Nature gives a null
    // entry, and the Soin gives the entry whose Data holds its act code X.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].isNull());
    EXPECT_EQ(lines[1]["Data"]["Code"], "X");
}

TEST(HriConverter, ContextWithoutLinesGivesAnEmptyArrayAndWithoutNatureFails)
{
    // A context holding only its Nature gives an empty array, not null or an absent member.
    EXPECT_EQ(contexts("<ns3:ContexteMA><ns3:Nature>OF</ns3:Nature></ns3:ContexteMA>")["OF"],
              Json::Value(Json::arrayValue));
    // Without any Nature the converter fails, naming ns3:Nature alone rather than a full path.
    EXPECT_EQ(failure(answerWith("<ns3:ContexteMA><ns3:Soin/></ns3:ContexteMA>")),
              "Paramètre XML : Valeur ns3:Nature manquante ou non trouve.");
}

TEST(HriConverter, MissingGeneralInformationNamesItsPath)
{
    const std::string answer = answerWith("");
    const auto start = answer.find("<ns3:Couverture>");
    // end points past the closing tag: its position plus 17, the length of "</ns3:Couverture>".
    // The substrings therefore drop the whole element, tags included.
    const auto end = answer.find("</ns3:Couverture>") + std::string("</ns3:Couverture>").size();
    EXPECT_EQ(failure(answer.substr(0, start) + answer.substr(end)),
              "Paramètre XML : Valeur ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale manquante ou non "
              "trouve.");
}

} // namespace

// Command 11 as the host calls it, with the test CPS card (SoftHSM2): the request of each of the nine
// services is the expected file of tests/data/teleservice (what the run and the card bring anew masked),
// libxml2 parses it, and xmlsec1 verifies its CPS assertion with the card's certificate inside the whole
// request. With the simulated MICA, the Vitale assertion joins the security header when asked, and the
// presence check decides.

#include "tests/support/card_sims.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/service_rows.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"
#include "tests/support/xml_signature.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <pugixml.hpp>

#include <functional>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using testing_support::PrintTo;

using namespace testing_support;

// tests/data/teleservice/NAME.json, changed as a test says, in one line.
std::string inputText(const std::string& name, const std::function<void(Json::Value&)>& change = {})
{
    Json::Value input;
    std::istringstream in(readFile(testDataPath("teleservice/" + name + ".json")));
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &input, &errors)) << errors;
    if (change)
        change(input);
    return compact(input);
}

std::vector<std::string> assertionIds(const pugi::xml_document& request)
{
    std::vector<std::string> ids;
    for (const pugi::xml_node assertion : request.select_node("//oas:Security").node().children())
        ids.emplace_back(assertion.attribute("ID").value());
    return ids;
}

// One test's user profile and copy of the card; the code is stored before each command.
class CardRequest : public ::testing::Test {
protected:
    CardRequest() { session_.useCard(card_); }

    std::string storePin() const { return call(1, "", card_.card().pin()); }

    std::filesystem::path certificate() const { return card_.card().folder / "sig-cert.pem"; }

    // xmlsec1 on the whole request, the assertions' ID attributes registered.
    ProcessResult verify(const std::string& request) const
    {
        writeFile(dir_ / "request.xml", request);
        return xmlsecVerify(dir_ / "request.xml", {"--pubkey-cert-pem", certificate().string()});
    }

    ProcessResult xmllint(const std::string& request) const
    {
        writeFile(dir_ / "request.xml", request);
        return runProcess({"xmllint", "--noout", (dir_ / "request.xml").string()});
    }

    HostSession session_;
    CardCopy card_;
    TempDir dir_;
};

class EveryService : public CardRequest, public ::testing::WithParamInterface<ServiceCase> {
protected:
    void SetUp() override
    {
        const auto result = session_.run({storePin(), call(11, inputText(GetParam().name))});
        request_ = result.answer(1).value_or("(no answer)");
        ASSERT_TRUE(document_.load_string(request_.c_str())) << request_;
    }

    std::string request_;
    pugi::xml_document document_;
};

// The same document as the one built on the fake card; the card's names, keys and signature differ, and
// HRI's request date is today's. The assertion is made after the request's time stamp, possibly in the
// next second: its time is masked apart.
TEST_P(EveryService, IsTheExpectedFile)
{
    std::vector<Mask> masks{{"IssueInstant", std::regex(R"re(IssueInstant="([^"]*)")re")}};
    for (auto& mask :
         standardMasks({contentOf("Issuer"), contentOf("NameID"), contentOf("DigestValue"), contentOf("SignatureValue"),
                        contentOf("X509Certificate"), contentOf("curmed:Date")}))
        masks.push_back(std::move(mask));
    EXPECT_TRUE(matchesExpectedFile(request_, "teleservice/" + GetParam().name + ".xml", masks));
}

TEST_P(EveryService, ParsesAtLibxml2AndItsAssertionVerifiesAtXmlsec)
{
    const ProcessResult parsed = xmllint(request_);
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
    EXPECT_EQ(parsed.err, "");
    const ProcessResult verified = verify(request_);
    EXPECT_TRUE(xmlsecVerified(verified)) << verified.err << "\n" << request_;
    EXPECT_EQ(assertionIds(document_).size(), 1u) << "no Vitale assertion unless asked";
}

// One case per row of the teleservice table, on its files tests/data/teleservice/NAME.json and NAME.xml.
INSTANTIATE_TEST_SUITE_P(Services, EveryService, ::testing::ValuesIn(serviceCases()), caseName);

TEST_F(CardRequest, AtmpAssertionCarriesTheBillingIdentifierAndStillVerifies)
{
    const auto result = session_.run({storePin(), call(11, inputText("atmp"))});
    const std::string request = result.answer(1).value_or("(no answer)");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(request.c_str())) << request;
    const pugi::xml_node attribute =
        document.select_node("//oas:Security/Assertion/AttributeStatement/Attribute").node();
    EXPECT_STREQ(attribute.attribute("Name").value(), "identifiantFacturation");
    EXPECT_STREQ(attribute.child_value("AttributeValue"), "");
    EXPECT_TRUE(xmlsecVerified(verify(request))) << request;
}

TEST_F(CardRequest, IsLoggedWithoutTheRequest)
{
    const auto result = session_.run({storePin(), call(11, inputText("imt"))});
    ASSERT_TRUE(result.answer(1).value_or("").starts_with("<?xml version=\"1.0\"?><soap:Envelope "));
    const auto messages = session_.log();
    for (const char* line :
         {"INFO : Kavo selectionné IMT, validité : bon", "INFO : Construction du SOAP", "INFO : IMT: Génération XML",
          "INFO : # Header", "INFO : ## Contexte BAM", "DEBUG: Version: 01_02", "DEBUG: Action: urn:MT:3.0.0:LireMT",
          "INFO : ## Contexte LPS", "INFO : # Body"})
        EXPECT_EQ(count(messages, line), 1u) << line;
    for (const auto& message : messages)
        EXPECT_EQ(message.find("soap:Envelope"), std::string::npos) << message;
}

// JSON nested past the limit, which the JSON library refuses with an English text of its own, is answered
// as any other JSON error, where it is: the teleservice's input (commands 5 and 11) and command 15's options,
// before anything is signed or sent.
TEST_F(CardRequest, JsonNestedTooDeepSaysWhere)
{
    const std::string deep = R"({"Extras": )" + std::string(2000, '[') + std::string(2000, ']') + "}";
    const auto result = session_.run({storePin(), call(5, deep), call(11, deep), call(15, "<x/>", deep)});
    const std::string message = errorText("JSON invalide (ligne 1, colonne 523) : plus de 512 niveaux d'imbrication");
    EXPECT_EQ(result.answer(1), message);
    EXPECT_EQ(result.answer(2), message);
    EXPECT_EQ(result.answer(3), message);
    EXPECT_EQ(count(session_.log(), "INFO : Envoi du SOAP"), 0u);
}

// The selection text, compared byte for byte, fails before anything touches the card.
TEST(TeleserviceSelection, UnknownEmptyOrMissingTypesAnswerTheirMessage)
{
    const auto withKavo = [](const char* type) {
        return inputText("aat1", [type](Json::Value& input) { input["Extras"]["Kavo"] = type; });
    };
    const auto result = HostSession().run(
        {call(11, withKavo("hri")), call(11, withKavo("AAT")), call(11, withKavo("AAT1 ")), call(11, withKavo("")),
         call(11, inputText("aat1", [](Json::Value& input) { input["Extras"].removeMember("Kavo"); })),
         call(11, R"({"LPS": {}})"), call(11, "")});
    const std::string unknown = "Ce téléservice n'existe pas ou n'est pas implémenté ";
    // The message holds backslashes before its inner quotes, escaped in the answer.
    const std::string missing = R"(Le type de Kavo n'est pas precisé dans \\\"Extras/Kavo\\\")";
    EXPECT_EQ(result.answer(0), errorText(unknown + "(hri) "));
    EXPECT_EQ(result.answer(1), errorText(unknown + "(AAT) "));
    EXPECT_EQ(result.answer(2), errorText(unknown + "(AAT1 ) "));
    EXPECT_EQ(result.answer(3), errorText("Service Kavo non renseigné dans \\\"Extras/Kavo\\\""));
    EXPECT_EQ(result.answer(4), errorText(missing));
    EXPECT_EQ(result.answer(5), errorText(missing));
    EXPECT_EQ(result.answer(6), errorText(missing)) << "the empty text is no input";
}

// Input the request cannot carry is refused before anything touches the card, the member named: a NUL
// would cut the value short, a control character or U+FFFF would make a document no parser reads, and
// JSON that does not parse as a whole would be read as far as it goes.
TEST_F(CardRequest, InputTheRequestCannotCarryIsRefused)
{
    const auto withIssuer = [](const std::string& issuer) {
        return inputText("hri", [&](Json::Value& input) { input["Extras"]["Emetteur"] = issuer; });
    };
    const std::string whole = inputText("hri");
    const auto result =
        session_.run({call(11, withIssuer(std::string("123\0<evil/>", 12))), call(11, withIssuer("Cabinet\x01")),
                      call(11, withIssuer("Cabinet\xef\xbf\xbf")),
                      call(11, inputText("hri", [](Json::Value& input) { input["Beneficiaire"]["Rang"] = 1; })),
                      call(11, whole.substr(0, whole.size() - 2)), call(11, whole + " {}"), storePin(),
                      call(5, whole.substr(0, whole.size() - 2)), call(11, R"({"Extras": {"Kavo": ["HRI"]}})")});
    const std::string issuer = "Valeur invalide pour \\\"Extras/Emetteur\\\" : ";
    EXPECT_EQ(result.answer(0), errorText(issuer + "caractère U+0000 interdit en XML."));
    EXPECT_EQ(result.answer(1), errorText(issuer + "caractère U+0001 interdit en XML."));
    EXPECT_EQ(result.answer(2), errorText(issuer + "caractère U+FFFF interdit en XML."));
    EXPECT_EQ(result.answer(3), errorText("Valeur invalide pour \\\"Beneficiaire/Rang\\\" : un texte est attendu."));
    const std::string truncated = "JSON invalide (ligne 1, colonne " + std::to_string(whole.size() - 1) + ") : ";
    EXPECT_EQ(result.answer(4), errorText(truncated + "Missing ',' or '}' in object declaration"));
    EXPECT_EQ(result.answer(5), errorText("JSON invalide (ligne 1, colonne " + std::to_string(whole.size() + 2) +
                                          ") : Extra non-whitespace after JSON value."));
    EXPECT_EQ(result.answer(7), result.answer(4)) << "command 5 reads its input as command 11 does";
    EXPECT_EQ(result.answer(8),
              errorText("Valeur invalide pour \\\"Extras/Kavo\\\" : un texte ou un nombre est attendu."));
}

// The Vitale card "123456789012" asked in the resource "Vitale", with MICA answering as the case says.
struct VitaleCase {
    const char* name;
    const char* micaScenario;
    std::function<void(Json::Value&)> change; // of the HRI input
    std::optional<std::string> error;         // the answer, or none: a request
    size_t assertions;                        // in the Security element of the request
    bool presenceChecked;
};

class VitaleRequest : public CardRequest, public ::testing::WithParamInterface<VitaleCase> {
protected:
    VitaleRequest()
    {
        bundle_.addLibrary(micaSimulator(), "libmica.so");
        session_.usePlugin(bundle_.pluginPath());
    }

    PluginBundle bundle_;
    CardSimulators sims_;
};

void askVitale(Json::Value& input)
{
    input["Extras"]["SerieVitaleRequis"] = true;
    input["Extras"]["NumSerieVitale"] = "123456789012";
}

TEST_P(VitaleRequest, FollowsThePresenceCheck)
{
    const VitaleCase& c = GetParam();
    sims_.micaScenario(c.micaScenario);
    const auto result = session_.run(
        {storePin(), call(13, "Vitale", "SoftHSM", 1), call(11, inputText("hri", c.change))}, sims_.options());
    const std::string answer = result.answer(2).value_or("(no answer)");
    const auto trace = sims_.micaTrace();
    const auto presenceCalls = std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.starts_with("MICA_ControlePresenceCarteVitale ");
    });
    if (c.presenceChecked)
        EXPECT_EQ(count(trace, "MICA_ControlePresenceCarteVitale resource=\"Vitale\" serial=\"123456789012\""), 1u);
    else
        EXPECT_EQ(presenceCalls, 0) << "the Vitale card is not touched";
    if (c.error) {
        EXPECT_EQ(answer, errorText(*c.error));
        return;
    }
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answer.c_str())) << answer;
    const auto ids = assertionIds(document);
    ASSERT_EQ(ids.size(), c.assertions) << answer;
    EXPECT_TRUE(xmlsecVerified(verify(answer))) << answer;
    if (c.assertions == 2) {
        const pugi::xml_node vitale = document.select_node("//oas:Security/Assertion[2]").node();
        EXPECT_STREQ(vitale.child_value("Issuer"), "EDITEUR-KAVO");
        EXPECT_STREQ(vitale.child("Subject").child_value("NameID"), "123456789012");
        EXPECT_TRUE(document.select_node("//oas:Security/Assertion[1]/Signature")) << "the CPS assertion first";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mica, VitaleRequest,
    ::testing::Values(
        VitaleCase{"card_present", R"({"resources": {"Vitale": "123456789012"}})", askVitale, std::nullopt, 2, true},
        VitaleCase{
            "code_9000_goes_on",
            R"({"resources": {"Vitale": "123456789012"}, "return_codes": {"MICA_ControlePresenceCarteVitale": 36864}})",
            askVitale, std::nullopt, 2, true},
        VitaleCase{"other_card", R"({"resources": {"Vitale": "999"}})", askVitale,
                   "Carte Vitale présente différente de l'entrée", 0, true},
        VitaleCase{"no_card", R"({"resources": {}})", askVitale, "Carte Vitale absente", 0, true},
        VitaleCase{"unknown_card", R"({"resources": {"Vitale": {"serial": "123456789012", "state": 255}}})", askVitale,
                   "Carte Vitale inconnue", 0, true},
        VitaleCase{
            "code_9001",
            R"({"resources": {"Vitale": "123456789012"}, "return_codes": {"MICA_ControlePresenceCarteVitale": 36865}})",
            askVitale, "Erreur PCSC: PCSC (0x9001)", 0, true},
        VitaleCase{
            "code_a123",
            R"({"resources": {"Vitale": "123456789012"}, "return_codes": {"MICA_ControlePresenceCarteVitale": 41251}})",
            askVitale, "Erreur PCSC: Mica (0xa123)", 0, true},
        VitaleCase{"serial_without_the_key", R"({"resources": {"Vitale": "123456789012"}})",
                   [](Json::Value& input) { input["Extras"]["NumSerieVitale"] = "123456789012"; }, std::nullopt, 1,
                   false},
        VitaleCase{"key_set_to_false", R"({"resources": {"Vitale": "123456789012"}})",
                   [](Json::Value& input) {
                       askVitale(input);
                       input["Extras"]["SerieVitaleRequis"] = false;
                   },
                   std::nullopt, 2, true}),
    caseName);

} // namespace

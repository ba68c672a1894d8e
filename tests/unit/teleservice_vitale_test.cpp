// The Vitale step of a request, on a MICA of the test's own: what the presence check answers decides
// whether the request gets the Vitale assertion, and which failure ends it (message and code).

#include "core/plugin_exception.h"
#include "core/process.h"
#include "core/reader_assignment.h"
#include "mica/state.h"
#include "teleservice/envelope.h"
#include "teleservice/selection.h"
#include "tests/unit/teleservice_inputs.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <optional>

namespace {

using namespace testing_support;

// What the MICA double answers, and what it was asked.
struct MicaDouble {
    std::uint16_t presenceCode = 0;
    unsigned char state = 0;
    std::uint16_t versionCode = 0;
    std::string versionText = "01.02.03";
    std::vector<std::string> checkedSerials; // the serial numbers the presence check was given to test
};

// The MICA table takes plain functions with no context, so the doubles reach the test's answers
// through this pointer. The fixture sets it in its constructor and clears it in its destructor.
MicaDouble* mica = nullptr;

std::uint16_t KAVO_STDCALL presence(const char* resource, char* serial, unsigned char* state)
{
    EXPECT_STREQ(resource, "Lecteur Vitale");
    // An empty serial is the lookup of the card present. A non-empty serial is a check of that
    // card, which is recorded and answered with the double's state.
    if (*serial == '\0') {
        std::strcpy(serial, "123456789012"); // the card present, for the assertion's NameID
    } else {
        mica->checkedSerials.emplace_back(serial);
        *state = mica->state;
    }
    // The same code answers both the lookup and the check.
    return mica->presenceCode;
}

std::uint16_t KAVO_STDCALL version(char* text)
{
    // The text goes into the caller's buffer as it is, so any markup in it reaches the assertion
    // unescaped, which is what AnAssertionThatIsNotXmlFailsTheRequest relies on.
    std::strcpy(text, mica->versionText.c_str());
    return mica->versionCode;
}

class VitaleStep : public ::testing::Test {
protected:
    VitaleStep()
    {
        mica = &mica_;
        mica::installMicaTable({.lireVersion = version, .controlePresenceCarteVitale = presence});
        // The reader name that presence() expects to be given.
        core::readerAssignment().applied.vitale = "Lecteur Vitale";
    }
    ~VitaleStep() override
    {
        core::resetProcess();
        mica = nullptr;
    }

    std::string build(const std::function<void(Json::Value&)>& change)
    {
        utils::json::JsonValue input = teleserviceInput("hri");
        change(*input.get());
        // Uses the default collaborators, so the first assertion is the unsigned plainAssertion,
        // whose ID is "_assertion".
        return teleservice::Envelope(teleservice::selectTeleservice("HRI"), input, fixedCollaborators()).build();
    }

    static void askVitale(Json::Value& input)
    {
        input["Extras"]["SerieVitaleRequis"] = true;
        input["Extras"]["NumSerieVitale"] = "123456789012";
    }

    // Gives one "name ID" entry per child of the security header, in document order, so a
    // comparison checks both the count and the order.
    static std::vector<std::string> securityChildren(const std::string& request)
    {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(request.c_str())) << request;
        std::vector<std::string> ids;
        for (const pugi::xml_node assertion : document.select_node("//oas:Security").node().children())
            ids.push_back(std::string(assertion.name()) + " " + assertion.attribute("ID").value());
        return ids;
    }

    MicaDouble mica_;
};

TEST_F(VitaleStep, TheVitaleAssertionFollowsTheCpsAssertion)
{
    const std::string request = build(askVitale);
    EXPECT_EQ(securityChildren(request),
              (std::vector<std::string>{"Assertion _assertion", "Assertion _00000000-0000-4000-8000-000000000004"}));
    EXPECT_EQ(mica_.checkedSerials, std::vector<std::string>{"123456789012"});
    pugi::xml_document document;
    document.load_string(request.c_str());
    const pugi::xml_node vitale = document.select_node("//oas:Security/Assertion[2]").node();
    EXPECT_STREQ(vitale.child_value("Issuer"), "EDITEUR-KAVO");
    EXPECT_STREQ(vitale.child("Subject").child_value("NameID"), "123456789012");
    // The attribute value is "MICA_" followed by the double's version text.
    EXPECT_STREQ(vitale.select_node("AttributeStatement/Attribute/AttributeValue").node().child_value(),
                 "MICA_01.02.03");
}

TEST_F(VitaleStep, WithoutTheKeyTheCardIsNotAsked)
{
    // Only the serial is given, without SerieVitaleRequis: no assertion is added and the check
    // never runs.
    const std::string request = build([](Json::Value& input) { input["Extras"]["NumSerieVitale"] = "123456789012"; });
    EXPECT_EQ(securityChildren(request), std::vector<std::string>{"Assertion _assertion"});
    EXPECT_TRUE(mica_.checkedSerials.empty());
}

TEST_F(VitaleStep, TheKeyWithTheValueFalseStillAsksForIt)
{
    build([](Json::Value& input) {
        askVitale(input);
        // Only the key's presence counts, so false still leads to the check.
        input["Extras"]["SerieVitaleRequis"] = false;
    });
    EXPECT_EQ(mica_.checkedSerials, std::vector<std::string>{"123456789012"});
}

TEST_F(VitaleStep, AnIssuerWithMarkupStaysText)
{
    const std::string request = build([](Json::Value& input) {
        askVitale(input);
        // The markup must be escaped when it is written. Reading the request back gives the same
        // text, both in the Vitale assertion's Issuer and in ctxbam:Emetteur.
        input["Extras"]["Emetteur"] = "Dupont & Fils <SARL>";
    });
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(request.c_str())) << request;
    EXPECT_STREQ(document.select_node("//oas:Security/Assertion[2]/Issuer").node().child_value(),
                 "Dupont & Fils <SARL>");
    EXPECT_STREQ(document.select_node("//ctxbam:Emetteur").node().child_value(), "Dupont & Fils <SARL>");
}

TEST_F(VitaleStep, AnAssertionMicaCannotFinishFailsTheRequest)
{
    // A nonzero version code ends the request, and its value becomes the exception's code.
    mica_.versionCode = 0xA016;
    try {
        build(askVitale);
        FAIL() << "built a request";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), "Impossible de créer une assertion Vitale ");
        EXPECT_EQ(e.code(), 0xA016);
    }
}

// MICA's text is written into the assertion as it comes: one that breaks the XML fails the request instead
// of leaving a truncated header in a request that still looks whole.
TEST_F(VitaleStep, AnAssertionThatIsNotXmlFailsTheRequest)
{
    // The "<" makes the assertion unreadable as XML, so the request fails with code -1 instead of
    // being sent.
    mica_.versionText = "01.02<03";
    try {
        build(askVitale);
        FAIL() << "built a request with a broken Vitale assertion";
    } catch (const PluginException& e) {
        EXPECT_TRUE(e.message().starts_with("En-tête de sécurité illisible : ")) << e.message();
        EXPECT_EQ(e.code(), -1);
    }
}

struct PresenceCase {
    const char* name;
    std::uint16_t code;
    unsigned char state;
    std::optional<std::string> message; // none: the request is built
    // The exception's code: the MICA code for the code rows, and the state itself for the state
    // rows.
    std::int32_t exceptionCode;
};

using testing_support::PrintTo;

class Presence : public VitaleStep, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(Presence, DecidesTheRequest)
{
    const PresenceCase& c = GetParam();
    mica_.presenceCode = c.code;
    mica_.state = c.state;
    try {
        const std::string request = build(askVitale);
        // A row that expects a failure fails here if the request was still built.
        EXPECT_FALSE(c.message) << "expected " << *c.message;
        EXPECT_EQ(securityChildren(request).size(), 2u);
    } catch (const PluginException& e) {
        // ASSERT stops the test before *c.message is read on a row without a message.
        ASSERT_TRUE(c.message) << "unexpected " << e.what();
        EXPECT_EQ(e.message(), *c.message);
        EXPECT_EQ(e.code(), c.exceptionCode);
    }
}

// Only code 0x9000 with state 0 lets the request through. Each other code gives "Erreur PCSC" with
// the family and code shown in the table. Code 0 with states 2, 3 and 255 gives the card messages.
INSTANTIATE_TEST_SUITE_P(Answers, Presence,
                         ::testing::Values(PresenceCase{"code_9000_goes_on", 0x9000, 0, std::nullopt, 0},
                                           PresenceCase{"code_9001", 0x9001, 0, "Erreur PCSC: PCSC (0x9001)", 0x9001},
                                           PresenceCase{"code_a123", 0xA123, 0, "Erreur PCSC: Mica (0xa123)", 0xA123},
                                           PresenceCase{"code_1f", 0x1F, 0, "Erreur PCSC: GALSS (0x1f)", 0x1F},
                                           PresenceCase{"state_2", 0, 2, "Carte Vitale présente différente de l'entrée",
                                                        2},
                                           PresenceCase{"state_3", 0, 3, "Carte Vitale absente", 3},
                                           PresenceCase{"state_255", 0, 255, "Carte Vitale inconnue", 255}),
                         caseName);

} // namespace

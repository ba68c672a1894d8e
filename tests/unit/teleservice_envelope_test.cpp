// The envelope and the service bodies where the input decides: optional branches, the values that choose
// an element, missing keys and the inputs no request is defined for. Without a card: the assertion is a
// short unsigned one (its signing is the file tests' and the card tests' matter).

#include "core/plugin_exception.h"
#include "core/process.h"
#include "teleservice/envelope.h"
#include "teleservice/selection.h"
#include "tests/unit/teleservice_inputs.h"
#include "tests/support/case_names.h"
#include "tests/support/service_rows.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <pugixml.hpp>

#include <functional>
#include <optional>
#include <regex>
#include <set>

namespace {

using namespace testing_support;

using Change = std::function<void(Json::Value&)>;

using testing_support::PrintTo;

// Every test builds its request from a named input file with fixed collaborators. TearDown resets
// the process, so a seam a test changed, such as the clock or the uuid, does not carry over into
// the next test.
class Envelope : public ::testing::Test {
protected:
    void TearDown() override { core::resetProcess(); }

    // The request of the service for the input file NAME, changed as the case says.
    static std::string build(const std::string& type, const std::string& inputName, const Change& change = {},
                             teleservice::Collaborators collaborators = fixedCollaborators())
    {
        // The change edits the parsed input in place before the Envelope sees it, and an empty
        // Change leaves the file's input as it is.
        utils::json::JsonValue input = teleserviceInput(inputName);
        if (change)
            change(*input.get());
        // The type string picks the service row, and build() returns the whole request as text.
        return teleservice::Envelope(teleservice::selectTeleservice(type), input, collaborators).build();
    }

    // A request that is not well-formed XML records a non-fatal failure and gives back an empty
    // document, so later lookups find nothing instead of stopping the test.
    static pugi::xml_document parsed(const std::string& request)
    {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(request.c_str())) << request;
        return document;
    }

    // Uses the first node the path selects. A path that selects nothing reads as an empty string,
    // which is why an absent element compares equal to "". pugixml's XPath matches names with
    // their prefixes as written, so these paths depend on the request's exact prefixes.
    static std::string textAt(const pugi::xml_document& document, const char* path)
    {
        return document.select_node(path).node().child_value();
    }

    // Collects the names of all child nodes in order. A text node between elements would show up
    // as an empty name.
    static std::vector<std::string> childNames(const pugi::xml_node& node)
    {
        std::vector<std::string> names;
        for (const pugi::xml_node child : node.children())
            names.emplace_back(child.name());
        return names;
    }
};

// Each row's header carries the insurance context its form names: none (AAT1 to AAT3, which then need no
// patient key at all, the software context's keys remaining), or the coverage with or without the insured
// person and the beneficiary. Its amendment, ATMP's alone, is what adds a statement to the assertion.
class EveryRow : public Envelope, public ::testing::WithParamInterface<ServiceCase> {
protected:
    const teleservice::Service& row() const { return *GetParam().service; }
};

TEST_P(EveryRow, CarriesTheInsuranceContextOfItsForm)
{
    using enum teleservice::ContextForm;
    // For rows with no insurance context, the patient's keys are removed to show that the request
    // does not need them.
    const bool none = row().context == None;
    const Change withoutPatient = [](Json::Value& input) {
        for (const char* key : {"Assure", "Beneficiaire", "MedicoAdmin"})
            input.removeMember(key);
    };
    const auto document = parsed(build(std::string(row().type), GetParam().name, none ? withoutPatient : Change()));
    // The expected header in order. ContexteBAM comes first and only for rows with a context.
    std::vector<std::string> header{"add:MessageID", "add:Action", "ctxlps:ContexteLPS", "oas:Security"};
    if (!none)
        header.insert(header.begin(), "ctxbam:ContexteBAM");
    EXPECT_EQ(childNames(document.select_node("/soap:Envelope/soap:Header").node()), header);
    EXPECT_EQ(textAt(document, "//add:Action"), row().action);
    if (!none) {
        // ASSURE under COUVERTURE is missing exactly for CoverageOnly rows. For example, a
        // CoverageOnly row needs empty() to be true.
        EXPECT_EQ(document.select_nodes("//ctxbam:COUVERTURE/ctxbam:ASSURE").empty(), row().context == CoverageOnly);
    }
}

TEST_P(EveryRow, AmendsTheAssertionOnlyWithItsAmendment)
{
    const auto document = parsed(build(std::string(row().type), GetParam().name));
    // The assertion gets an AttributeStatement if and only if the row has an amendment function.
    EXPECT_EQ(document.select_nodes("//oas:Security/Assertion/AttributeStatement").empty(),
              row().amendAssertion == nullptr);
}

// caseName turns each row into a readable test name.
INSTANTIATE_TEST_SUITE_P(Rows, EveryRow, ::testing::ValuesIn(serviceCases()), caseName);

TEST_F(Envelope, AAT2SendsTheFixedFilterWhateverTheInput)
{
    // AAT2 is built from the input of another service, and its body is still only the list request
    // with filter code 12.
    const auto document = parsed(build("AAT2", "aat4"));
    EXPECT_EQ(childNames(document.select_node("//soap:Body").node()),
              std::vector<std::string>{"cer:GetListeMotifsRequest"});
    EXPECT_EQ(textAt(document, "//cer:GetListeMotifsRequest/CodeFiltre"), "12");
}

// One input that must be refused: the service type, the input file, the change that breaks it and
// the expected message.
struct FailureCase {
    const char* name;
    const char* type;
    const char* input;
    Change change;
    std::string message;
    std::optional<std::int32_t> pluginCode = std::nullopt; // a PluginException's code; none for another one
};

class Refused : public Envelope, public ::testing::WithParamInterface<FailureCase> {};

// A PluginException is checked by message and code. Any other std::exception is checked by what(),
// and then the case must expect no plugin code.
TEST_P(Refused, WithItsMessage)
{
    const FailureCase& c = GetParam();
    try {
        build(c.type, c.input, c.change);
        FAIL() << "built a request";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), c.message);
        // Wrapping the code in an optional makes a PluginException fail the check when the case
        // expected some other exception, because a value never equals nullopt.
        EXPECT_EQ(std::optional(e.code()), c.pluginCode);
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), c.message);
        EXPECT_FALSE(c.pluginCode) << "not a PluginException";
    }
}

// The non-const operator[] of JsonCpp creates the object as a null member if it is absent, so
// removing a key from a missing object changes nothing else.
Change without(const char* object, const char* key)
{
    return [=](Json::Value& input) { input[object].removeMember(key); };
}

Change without(const char* object, const char* inner, const char* key)
{
    return [=](Json::Value& input) { input[object][inner].removeMember(key); };
}

// The value is captured by copy, and numbers, booleans, strings and parsed JSON all convert to
// Json::Value.
Change setMember(const char* object, const char* key, Json::Value value)
{
    return [=](Json::Value& input) { input[object][key] = value; };
}

// Shortcut for keys of Beneficiaire/ArretDeTravail, where the AAT4 and ATMP illness and stop cases
// live.
Change setArret(const char* key, Json::Value value)
{
    return [=](Json::Value& input) { input["Beneficiaire"]["ArretDeTravail"][key] = value; };
}

// Parse errors are ignored: malformed text would give a null value, and every call here passes a
// fixed literal.
Json::Value parsedJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

// Messages for absent keys add a path and a period, such as "Extras.Emetteur.". Deeper keys such
// as Status or DetailConstatation are named by their last segment alone.
const std::string kMissing = "json at_unwrap: no value at ";

// For example, invalid("Assure", "un objet est attendu") gives "Valeur invalide pour \"Assure\" :
// un objet est attendu.".
std::string invalid(const std::string& member, const std::string& fault)
{
    return "Valeur invalide pour \"" + member + "\" : " + fault + ".";
}

// The issuer, which every request carries, with `text` inside.
Change issuerWith(const std::string& text) { return setMember("Extras", "Emetteur", "Cabinet " + text + " Test"); }
// AAT4 and ATMP both refuse with this message when neither the usual name nor the birth name is
// present.
const std::string kNoName =
    "Nom du bénéficiaire absent : renseignez \"Beneficiaire/Nom\" ou \"Beneficiaire/Nom_naissance\".";

// Missing keys end in a generic exception with no plugin code. Bad values, counts, dates and
// characters end in a PluginException of code -1.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Refused,
    ::testing::Values(
        FailureCase{"aat1_without_issuer", "AAT1", "aat1", without("Extras", "Emetteur"),
                    kMissing + "Extras.Emetteur."},
        FailureCase{"aat3_without_lps_instance", "AAT3", "aat1", without("LPS", "Instance"),
                    kMissing + "LPS.Instance."},
        FailureCase{"hri_without_insured_key", "HRI", "hri", without("Assure", "Cle"), kMissing + "Assure.Cle."},
        FailureCase{"hri_number_without_its_key", "HRI", "hri", without("Beneficiaire", "Cle_individuel"),
                    kMissing + "Beneficiaire.Cle_individuel."},
        // Optional in the context, required by the body.
        FailureCase{"hri_without_centre", "HRI", "hri", without("MedicoAdmin", "Centre"),
                    kMissing + "MedicoAdmin.Centre."},
        FailureCase{"hri_rank_as_a_number", "HRI", "hri", setMember("Beneficiaire", "Rang", 1),
                    "Valeur invalide pour \"Beneficiaire/Rang\" : un texte est attendu.", -1},
        FailureCase{"ald_without_rpps", "ALD", "ald", without("PS", "RPPS"), kMissing + "PS.RPPS."},
        FailureCase{"ald_without_fund", "ALD", "ald", without("MedicoAdmin", "Organisme"),
                    kMissing + "MedicoAdmin.Organisme."},
        FailureCase{"imt_number_without_its_key", "IMT", "imt", without("Beneficiaire", "Cle_individuel"),
                    kMissing + "Beneficiaire.Cle_individuel."},
        FailureCase{"dmt_without_holder_flag", "DMT", "dmt", without("Beneficiaire", "Porteur"),
                    kMissing + "Beneficiaire.Porteur."},
        FailureCase{"vitale_asked_with_false_and_no_serial", "HRI", "hri",
                    setMember("Extras", "SerieVitaleRequis", false), kMissing + "Extras.NumSerieVitale."},
        FailureCase{"aat4_without_activity_status", "AAT4", "aat4", without("Beneficiaire", "Activite", "Status"),
                    kMissing + "Status."},
        FailureCase{"aat4_without_any_name", "AAT4", "aat4",
                    [](Json::Value& input) {
                        // Both names are removed, so neither one can stand in for the other.
                        input["Beneficiaire"].removeMember("Nom");
                        input["Beneficiaire"].removeMember("Nom_naissance");
                    },
                    kNoName, -1},
        FailureCase{"atmp_without_any_name", "ATMP", "atmp",
                    [](Json::Value& input) {
                        input["Beneficiaire"].removeMember("Nom");
                        input["Beneficiaire"].removeMember("Nom_naissance");
                    },
                    kNoName, -1},
        FailureCase{"aat4_four_illnesses", "AAT4", "aat4",
                    setArret("Maladie", parsedJson(R"([{"Classe":"A"},{"Classe":"B"},{"Classe":"C"},{"Classe":"D"}])")),
                    "Trop de maladies dans \"Beneficiaire/ArretDeTravail/Maladie\" : 4 éléments, 3 au plus.", -1},
        FailureCase{"aat4_illnesses_not_an_array", "AAT4", "aat4", setArret("Maladie", parsedJson(R"({"Classe":"A"})")),
                    "json value not an array"},
        FailureCase{"aat4_prescriber_with_one_identity", "AAT4", "aat4",
                    setMember("Prescripteur", "Identite", parsedJson(R"([{"ID":"1","Q":"RPPS"}])")),
                    "json array index out of bound"},
        FailureCase{"aat4_birth_date_too_short", "AAT4", "aat4", setMember("Beneficiaire", "Date_naissance", "1/2/3"),
                    "Date trop courte dans \"Beneficiaire/Date_naissance\" : \"1/2/3\" (format JJ/MM/AAAA attendu).",
                    -1},
        FailureCase{"atmp_stop_date_too_short", "ATMP", "atmp",
                    [](Json::Value& input) { input["Beneficiaire"]["ArretDeTravail"]["AAT"]["DateFin"] = "1/2"; },
                    "Date trop courte dans \"Beneficiaire/ArretDeTravail/AAT/DateFin\" : \"1/2\" (format JJ/MM/AAAA "
                    "attendu).",
                    -1},
        FailureCase{
            "atmp_without_findings", "ATMP", "atmp",
            [](Json::Value& input) { input["Beneficiaire"]["ArretDeTravail"].removeMember("DetailConstatation"); },
            kMissing + "DetailConstatation."},
        // Texts XML 1.0 cannot carry: the library would write "&#01;" or the character itself, and a NUL
        // would cut the value short.
        FailureCase{"issuer_with_u0001", "HRI", "hri", issuerWith("\x01"),
                    invalid("Extras/Emetteur", "caractère U+0001 interdit en XML"), -1},
        FailureCase{"issuer_with_u000b", "AAT1", "aat1", issuerWith("\x0b"),
                    invalid("Extras/Emetteur", "caractère U+000B interdit en XML"), -1},
        FailureCase{"issuer_with_u001f", "DMT", "dmt", issuerWith("\x1f"),
                    invalid("Extras/Emetteur", "caractère U+001F interdit en XML"), -1},
        FailureCase{"issuer_with_ufffe", "HRI", "hri", issuerWith("\xef\xbf\xbe"),
                    invalid("Extras/Emetteur", "caractère U+FFFE interdit en XML"), -1},
        FailureCase{"issuer_with_uffff", "HRI", "hri", issuerWith("\xef\xbf\xbf"),
                    invalid("Extras/Emetteur", "caractère U+FFFF interdit en XML"), -1},
        FailureCase{"issuer_with_a_lone_surrogate", "HRI", "hri", issuerWith("\xed\xa0\x80"),
                    invalid("Extras/Emetteur", "caractère U+D800 interdit en XML"), -1},
        FailureCase{"issuer_with_a_byte_that_is_no_utf8", "HRI", "hri", issuerWith("\xff"),
                    invalid("Extras/Emetteur", "texte mal codé"), -1},
        FailureCase{"number_with_a_nul", "HRI", "hri", setMember("Assure", "NSS", std::string("123\0<evil/>", 12)),
                    invalid("Assure/NSS", "caractère U+0000 interdit en XML"), -1},
        // Values of another type, named by their whole path.
        FailureCase{"dmt_card_type_as_an_object", "DMT", "dmt",
                    setMember("MedicoAdmin", "Type_carte", Json::objectValue),
                    invalid("MedicoAdmin/Type_carte", "un texte ou un nombre est attendu"), -1},
        FailureCase{"aat4_illness_class_as_a_number", "AAT4", "aat4",
                    setArret("Maladie", parsedJson(R"([{"Classe":"A"},{"Classe":2}])")),
                    invalid("Beneficiaire/ArretDeTravail/Maladie[1]/Classe", "un texte est attendu"), -1},
        FailureCase{"aat4_illness_as_a_text", "AAT4", "aat4", setArret("Maladie", parsedJson(R"(["A"])")),
                    invalid("Beneficiaire/ArretDeTravail/Maladie[0]", "un objet est attendu"), -1},
        FailureCase{"hri_insured_as_a_text", "HRI", "hri", [](Json::Value& input) { input["Assure"] = "x"; },
                    invalid("Assure", "un objet est attendu"), -1}),
    caseName);

// What XML 1.0 allows goes through: tab, line feed, U+FFFD and characters beyond U+FFFF.
TEST_F(Envelope, TextsXmlAllowsAreSentUnchanged)
{
    // The parsed text must equal the input byte for byte, so no character was escaped, replaced or
    // dropped on the way.
    const std::string issuer = "Cabinet\tTest\n\xef\xbf\xbd \xf0\x9f\x98\x80";
    const auto document = parsed(build("HRI", "hri", setMember("Extras", "Emetteur", issuer)));
    EXPECT_EQ(textAt(document, "//ctxlps:Emetteur"), issuer);
}

// One input and the values its request must then carry at a path.
struct ChoiceCase {
    const char* name;
    const char* type;
    const char* input;
    Change change;
    const char* path;
    std::vector<std::string> texts; // of every element the path selects, in order
};

class Chosen : public Envelope, public ::testing::WithParamInterface<ChoiceCase> {};

// Each selected node gives either an element's text or an attribute's value, so paths ending in
// @name work too. An empty expected list means the path must select nothing.
TEST_P(Chosen, ByTheInput)
{
    const ChoiceCase& c = GetParam();
    const auto document = parsed(build(c.type, c.input, c.change));
    std::vector<std::string> texts;
    for (const pugi::xpath_node& found : document.select_nodes(c.path))
        texts.emplace_back(found.node() ? found.node().child_value() : found.attribute().value());
    EXPECT_EQ(texts, c.texts);
}

// Only Type_carte "T" gives function 53; "TT", lowercase "t" and an absent key all give 9. The
// last cases show that absent optional input leaves an element out instead of writing it empty.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Chosen,
    ::testing::Values(
        ChoiceCase{
            "hri_card_type_T", "HRI", "hri", setMember("MedicoAdmin", "Type_carte", "T"), "//curmed:Fonction", {"53"}},
        ChoiceCase{
            "hri_card_type_TT", "HRI", "hri", setMember("MedicoAdmin", "Type_carte", "TT"), "//curmed:Fonction", {"9"}},
        ChoiceCase{
            "hri_card_type_t", "HRI", "hri", setMember("MedicoAdmin", "Type_carte", "t"), "//curmed:Fonction", {"9"}},
        ChoiceCase{
            "hri_card_type_absent", "HRI", "hri", without("MedicoAdmin", "Type_carte"), "//curmed:Fonction", {"9"}},
        ChoiceCase{"hri_birth_name_with_two_s_is_not_read",
                   "HRI",
                   "hri",
                   [](Json::Value& input) {
                       input["Beneficiaire"].removeMember("Nom_naisance");
                       input["Beneficiaire"]["Nom_naissance"] = "DURAND";
                   },
                   "//vitale:nomDetaille/@nomFamille",
                   {}},
        ChoiceCase{"imt_certification_date_never_written", "IMT", "imt", {}, "//ctxbam:DateCertification", {}},
        ChoiceCase{"hri_certification_date_written", "HRI", "hri", {}, "//ctxbam:DateCertification", {"2020-05-04"}},
        ChoiceCase{"aat4_usual_name_only",
                   "AAT4",
                   "aat4",
                   without("Beneficiaire", "Nom_naissance"),
                   "//cer:Beneficiaire/cer:NomFamille | //cer:Beneficiaire/cer:NomUsage",
                   {"MARTIN"}},
        ChoiceCase{"aat4_birth_name_only",
                   "AAT4",
                   "aat4",
                   without("Beneficiaire", "Nom"),
                   "//cer:Beneficiaire/cer:NomFamille | //cer:Beneficiaire/cer:NomUsage",
                   {"DURAND"}},
        ChoiceCase{"aat4_same_names",
                   "AAT4",
                   "aat4",
                   setMember("Beneficiaire", "Nom", "DURAND"),
                   "//cer:Beneficiaire/cer:NomFamille | //cer:Beneficiaire/cer:NomUsage",
                   {"DURAND"}},
        ChoiceCase{"aat4_different_names",
                   "AAT4",
                   "aat4",
                   {},
                   "//cer:Beneficiaire/cer:NomFamille | //cer:Beneficiaire/cer:NomUsage",
                   {"DURAND", "MARTIN"}},
        ChoiceCase{"aat4_three_illnesses",
                   "AAT4",
                   "aat4",
                   setArret("Maladie", parsedJson(R"([{"Classe":"A1"},{"Classe":"B2"},{"Classe":"C3"}])")),
                   "//cer:Maladie/cer:Classe/@Q",
                   {"A", "G", "P"}},
        ChoiceCase{"aat4_only_empty_info_arguments",
                   "AAT4",
                   "aat4",
                   setArret("Argument", parsedJson(R"([{"Info":""},{"Info":""}])")),
                   "//cer:ArretDeTravail/cer:Argument",
                   {}},
        ChoiceCase{"aat4_birth_date_of_six_characters",
                   "AAT4",
                   "aat4",
                   setMember("Beneficiaire", "Date_naissance", "310180"),
                   "//cer:DateNai",
                   {"-18-31"}},
        ChoiceCase{"atmp_light_work_only",
                   "ATMP",
                   "atmp",
                   [](Json::Value& input) { input["Beneficiaire"]["ArretDeTravail"].removeMember("AAT"); },
                   "//urn5:Assure/urn5:ArretDeTravail/urn5:Type",
                   {"TL"}},
        ChoiceCase{"atmp_employer_address_without_comma",
                   "ATMP",
                   "atmp",
                   setMember("Employeur", "Adresse", "12 rue des Lilas 06000 Nice"),
                   "//urn5:Employeur/urn5:Adresse",
                   {}},
        ChoiceCase{"atmp_employer_address_of_five_digits",
                   "ATMP",
                   "atmp",
                   setMember("Employeur", "Adresse", "12 rue des Lilas, 75011 Paris"),
                   "//urn5:Employeur/urn5:Adresse/*",
                   {"75011", "Paris", "12 rue des Lilas"}}),
    caseName);

TEST_F(Envelope, BodyTimesAreTheHeaderTimeWithMilliseconds)
{
    // The header time is fixed by the collaborators. Each body's Temps is that time with its final
    // Z replaced by ".000Z", for example "2026-01-31T08:05:09.000Z".
    for (const auto& [type, path] : {std::pair{"AAT4", "//cer:Temps"}, std::pair{"ATMP", "//urn5:Temps"}}) {
        const auto document = parsed(build(type, type == std::string("AAT4") ? "aat4" : "atmp"));
        const std::string header = textAt(document, "//ctxbam:Temps");
        EXPECT_EQ(header, "2026-01-31T08:05:09Z");
        EXPECT_EQ(textAt(document, path), header.substr(0, header.size() - 1) + ".000Z") << type;
        EXPECT_EQ(textAt(document, "//ctxlps:Temps"), header);
    }
}

TEST_F(Envelope, IdentifiersAreThreeDifferentUuidsEndedByALineFeed)
{
    const teleservice::Collaborators collaborators = fixedCollaborators();
    // A default Seams provides the system's uuid, which replaces the fixed one, so three draws
    // must differ.
    core::process().seams.uuid = core::Seams().uuid; // the system's
    const auto document = parsed(build("HRI", "hri", {}, collaborators));
    std::set<std::string> identifiers;
    for (const char* path : {"//ctxbam:Id", "//add:MessageID", "//ctxlps:Id"}) {
        const std::string text = textAt(document, path);
        // 37 characters are the 36 of a lowercase hexadecimal UUID plus the line feed that the
        // regex requires at the end.
        EXPECT_EQ(text.size(), 37u) << path;
        EXPECT_TRUE(
            std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\n")))
            << path << ": " << text;
        identifiers.insert(text);
    }
    EXPECT_EQ(identifiers.size(), 3u);
}

TEST_F(Envelope, BuiltAgainKeepsTheTimeAndDrawsNewIdentifiers)
{
    // The clock moves by an hour between two builds, yet the times stay the same, so the time is
    // fixed before the first build and then kept.
    const teleservice::Envelope envelope(teleservice::selectTeleservice("IMT"), teleserviceInput("imt"),
                                         fixedCollaborators());
    const auto first = parsed(envelope.build());
    core::process().seams.clock = [] { return fixedRequestTime() + std::chrono::hours(1); };
    const auto second = parsed(envelope.build());
    EXPECT_EQ(textAt(second, "//ctxbam:Temps"), textAt(first, "//ctxbam:Temps"));
    EXPECT_EQ(textAt(second, "//urn2:Temps"), textAt(first, "//urn2:Temps"));
    // The identifiers are drawn again on each build, and a single Body shows that the second build
    // does not append to the first.
    EXPECT_NE(textAt(second, "//add:MessageID"), textAt(first, "//add:MessageID"));
    EXPECT_EQ(second.select_nodes("//soap:Body").size(), 1u) << "built from scratch";
}

TEST_F(Envelope, AtmpAmendsTheAssertionBeforeItIsSigned)
{
    // The ATMP amendment adds one Attribute named identifiantFacturation whose only child is an
    // empty AttributeValue.
    const auto document = parsed(build("ATMP", "atmp"));
    const pugi::xml_node attribute =
        document.select_node("//oas:Security/Assertion/AttributeStatement/Attribute").node();
    EXPECT_STREQ(attribute.attribute("Name").value(), "identifiantFacturation");
    EXPECT_EQ(childNames(attribute), std::vector<std::string>{"AttributeValue"});
    EXPECT_STREQ(attribute.child_value("AttributeValue"), "");
}

// The host's selection text is compared byte for byte.
struct SelectionCase {
    const char* name;
    Change change;
    std::string message;
};

class Selection : public Envelope, public ::testing::WithParamInterface<SelectionCase> {};

// The type is read from Extras/Kavo and matched exactly, and every refusal is a PluginException of
// code -1.
TEST_P(Selection, RefusesWithItsMessage)
{
    utils::json::JsonValue input = teleserviceInput("hri");
    GetParam().change(*input.get());
    try {
        teleservice::selectTeleservice(teleservice::readTeleserviceType(input));
        FAIL() << "a service was made";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.code(), -1);
    }
}

// Case, a family name and a trailing space are all refused, with the text in parentheses followed
// by a space. An empty type has its own message. Missing keys and values that are not objects
// share one message, whose raw strings keep the backslashes as part of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Types, Selection,
    ::testing::Values(
        SelectionCase{"lower_case", setMember("Extras", "Kavo", "hri"),
                      "Ce téléservice n'existe pas ou n'est pas implémenté (hri) "},
        SelectionCase{"family_name", setMember("Extras", "Kavo", "AAT"),
                      "Ce téléservice n'existe pas ou n'est pas implémenté (AAT) "},
        SelectionCase{"trailing_space", setMember("Extras", "Kavo", "AAT1 "),
                      "Ce téléservice n'existe pas ou n'est pas implémenté (AAT1 ) "},
        SelectionCase{"empty", setMember("Extras", "Kavo", ""), "Service Kavo non renseigné dans \"Extras/Kavo\""},
        SelectionCase{"no_kavo", without("Extras", "Kavo"),
                      R"(Le type de Kavo n'est pas precisé dans \"Extras/Kavo\")"},
        SelectionCase{"no_extras", [](Json::Value& input) { input.removeMember("Extras"); },
                      R"(Le type de Kavo n'est pas precisé dans \"Extras/Kavo\")"},
        SelectionCase{"extras_not_an_object", [](Json::Value& input) { input["Extras"] = "HRI"; },
                      R"(Le type de Kavo n'est pas precisé dans \"Extras/Kavo\")"},
        SelectionCase{"input_not_an_object", [](Json::Value& input) { input = Json::Value(Json::arrayValue); },
                      R"(Le type de Kavo n'est pas precisé dans \"Extras/Kavo\")"}),
    caseName);

} // namespace

// The plug-in with a card library that fails on purpose (the fault-injecting PKCS#11 module beside the
// plug-in under the card library's name): every card error reaches the host as its French message and code.

#include "tests/support/case_names.h"
#include "tests/support/host_session.h"
#include "tests/support/test_card.h"
#include "tests/support/test_certificates.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing_support::PrintTo;

using namespace testing_support;

// One reader holding a CPS card whose PIN is 7391, with `token` members added and `rv` injected.
std::string cardScenario(const std::string& rv = "{}", const std::string& token = "")
{
    // The comma before the extra token members is added only when `token` is non-empty, so that
    // `cardScenario()` with no arguments still yields valid JSON.
    return R"({"rv": )" + rv + R"(, "slots": [{"description": "Lecteur PSS 1", "token": {"label": "CPS3 CARTE", "pin": "7391")" +
           (token.empty() ? "" : ", " + token) + "}}]}";
}

// Each test gets its own plug-in bundle, in which the fault-injecting module stands under the card
// library's file name. The trace path is set once for the whole session, while `run` gives each
// call its own scenario file.
class FaultyCard : public ::testing::Test {
protected:
    FaultyCard()
    {
        // The module is installed before the plug-in path is handed to the session, so the plug-in
        // can only load the faulty library.
        bundle_.addLibrary(faultModulePath(), "libcps3_pkcs11.so");
        session_.usePlugin(bundle_.pluginPath());
        // One trace file serves every run of a test, and `trace()` reads it back after the runs.
        session_.setEnv("PKCS11_FAULT_TRACE", (dir_ / "trace.txt").string());
    }

    // Runs the host once with the given command lines, with the module reading the scenario from a
    // file numbered by `runs_`, so a later run never overwrites an earlier run's scenario.
    HostResult run(const std::string& scenario, const std::vector<std::string>& lines)
    {
        const auto file = dir_ / ("scenario-" + std::to_string(++runs_) + ".json");
        writeFile(file, scenario);
        HostOptions options;
        options.env["PKCS11_FAULT_SCENARIO"] = file.string();
        HostResult result = session_.run(lines, options);
        // A scenario the module rejects would otherwise show up as a misleading card error, so
        // each run checks stderr for the module's rejection text.
        EXPECT_EQ(result.err.find("invalid scenario"), std::string::npos) << result.err;
        return result;
    }

    // The answer of command 6 once the code was stored.
    std::string pinCheck(const std::string& scenario)
    {
        // Command 1 stores code 7391 first, so command 6's answer is `answer(1)`, counted from
        // zero. When no answer came back, it reads "(none)" instead of an empty string.
        const auto result = run(scenario, {call(1, "", "7391"), call(6)});
        return result.answer(1).value_or("(none)");
    }

    // Keeps the trace lines of one function. The trailing space in the prefix stops "C_Sign" from
    // also matching "C_SignInit" lines.
    std::vector<std::string> trace(const std::string& function) const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(dir_ / "trace.txt"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(function + " ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::vector<std::string> log() const { return session_.log(); }

    PluginBundle bundle_;
    HostSession session_;
    // Declared after `bundle_` and `session_`, but the constructor body only uses it once all
    // members exist.
    TempDir dir_{"kavo-faults"};
    int runs_ = 0;
};

// One trial login: `scenario` is the module's JSON, and `answer` is command 6's expected answer,
// where "0" means success.
struct PinCheckCase {
    const char* name;
    std::string scenario;
    std::string answer;
};

// Joins the fixture with a parameter so that each instantiation below can pass its own table of
// cases.
class CardFaults : public FaultyCard, public ::testing::WithParamInterface<PinCheckCase> {};

TEST_P(CardFaults, AnswerTheirMessageAndCode) { EXPECT_EQ(pinCheck(GetParam().scenario), GetParam().answer); }

// In the PKCS#11 standard the injected values are CKR codes, and the expected text carries their
// decimal form, for example 0x30 = 48 and 0x32 = 50.
INSTANTIATE_TEST_SUITE_P(
    Library, CardFaults,
    ::testing::Values(
        // The host's first call failed start-up and left a session without library: the trial login loads
        // a library of its own and meets the same failure.
        PinCheckCase{"function_list_fails", cardScenario(R"({"C_GetFunctionList": "0x6"})"),
                     errorText("Erreur de chargement des composants de la cryptolib.", 6)},
        PinCheckCase{"initialize_fails", cardScenario(R"({"C_Initialize": "0x30"})"),
                     errorText("Erreur d'initialisation de la cryptolib.", 48)},
        PinCheckCase{"slot_list_fails", cardScenario(R"({"C_GetSlotList": "0x32"})"),
                     errorText("Le périphérique de lecture CPS a été débranché", 50)},
        PinCheckCase{"success_with_high_bits", cardScenario(R"({"C_GetSlotList": "0x10000", "C_GetSessionInfo": "0x10000"})"), "0"}),
    caseName);

// A list in `rv` gives one value per call in order, and a plain string fails every call. One
// CKR_TOKEN_NOT_PRESENT (0xE0 = 224) is expected to be overcome, while two in a row reach the host
// as 224.
INSTANTIATE_TEST_SUITE_P(
    OpenSession, CardFaults,
    ::testing::Values(PinCheckCase{"card_absent_once", cardScenario(R"({"C_OpenSession": ["0xE0"]})"), "0"},
                      PinCheckCase{"card_absent_twice", cardScenario(R"({"C_OpenSession": ["0xE0", "0xE0"]})"),
                                   errorText("Impossible d'ouvrir une session cryptolib.", 224)},
                      PinCheckCase{"device_error", cardScenario(R"({"C_OpenSession": "0x30"})"),
                                   errorText("Impossible d'ouvrir une session cryptolib.", 48)},
                      PinCheckCase{"session_info_invalid", cardScenario(R"({"C_GetSessionInfo": "0xB3"})"),
                                   errorText("La session CPS est invalide", 179)},
                      PinCheckCase{"session_closed", cardScenario(R"({"C_GetSessionInfo": "0xB0"})"),
                                   errorText("La session CPS est fermée", 176)}),
    caseName);

// When the login is refused, the message depends on the token's PIN flags. When FINAL_TRY is set
// together with COUNT_LOW and LOCKED, the "un essai" text is expected.
INSTANTIATE_TEST_SUITE_P(
    Login, CardFaults,
    ::testing::Values(
        PinCheckCase{"count_low", cardScenario(R"({"C_Login": "0xA0"})", R"("flags": ["CKF_USER_PIN_COUNT_LOW"])"),
                     errorText("Le code CPS est invalide, il reste deux essais", 160)},
        PinCheckCase{"final_try", cardScenario(R"({"C_Login": "0xA0"})", R"("flags": ["CKF_USER_PIN_FINAL_TRY"])"),
                     errorText("Le code CPS est invalide, il reste un essai", 160)},
        PinCheckCase{"final_try_wins", cardScenario(R"({"C_Login": "0xA0"})", R"("flags": ["CKF_USER_PIN_COUNT_LOW", "CKF_USER_PIN_FINAL_TRY", "CKF_USER_PIN_LOCKED"])"),
                     errorText("Le code CPS est invalide, il reste un essai", 160)},
        PinCheckCase{"locked", cardScenario(R"({"C_Login": "0xA0"})", R"("flags": ["CKF_USER_PIN_LOCKED"])"),
                     errorText("Le code CPS est invalide, la carte est bloquée", 160)},
        PinCheckCase{"locked_card_answers_pin_locked", cardScenario("{}", R"("flags": ["CKF_USER_PIN_LOCKED"])"),
                     errorText("Le code CPS est invalide, la carte est bloquée", 164)},
        PinCheckCase{"no_flag", cardScenario(R"({"C_Login": "0xA0"})"), errorText("Code PIN incorrect.", 160)},
        // tpm2-pkcs11 in lockout: CKR_PIN_LOCKED, even to the right code, without its PIN flags.
        PinCheckCase{"pin_locked_without_flags", cardScenario(R"({"C_Login": "0xA4"})"),
                     errorText("Le code CPS est invalide, la carte est bloquée", 164)},
        PinCheckCase{"wrong_pin", R"({"slots": [{"token": {"label": "CPS3 CARTE", "pin": "0000"}}]})",
                     errorText("Code PIN incorrect.", 160)},
        PinCheckCase{"pin_expired", cardScenario(R"({"C_Login": "0xA3"})"), errorText("Code PIN expiré.", 163)},
        PinCheckCase{"token_info_fails_after_refusal", cardScenario(R"({"C_Login": "0xA0", "C_GetTokenInfo": [null, "0xE1"]})"),
                     errorText("La carte professionnelle n'est pas reconnue.", 225)},
        PinCheckCase{"not_a_pin_error", cardScenario(R"({"C_Login": "0x30"})"),
                     errorText("Une erreur est survenue lors de la connexion au lecteur CPS", 48)},
        PinCheckCase{"already_logged_in", cardScenario(R"({"C_Login": "0x100"})"), "0"},
        PinCheckCase{"success_with_high_bits", cardScenario(R"({"C_Login": "0x10000"})"), "0"}),
    caseName);

// A missing reader, an empty reader, a label that does not begin with "CPS3" or "CPS4" (the match
// is case-sensitive and at the start only), and an unreadable token all give the same text with
// code 0.
INSTANTIATE_TEST_SUITE_P(
    Readers, CardFaults,
    ::testing::Values(
        PinCheckCase{"no_reader", R"({"slots": []})", errorText("Ressource lecteur inexistante ou innacessible.", 0)},
        PinCheckCase{"empty_reader", R"({"slots": [{"description": "Lecteur vide"}]})",
                     errorText("Ressource lecteur inexistante ou innacessible.", 0)},
        PinCheckCase{"labels_without_a_cps3_or_cps4_start",
                     R"({"slots": [{"token": {"label": "CARTE CPS3"}}, {"token": {"label": "cps3 carte"}},
                                   {"token": {"label": "CPS2 CARTE"}}]})",
                     errorText("Ressource lecteur inexistante ou innacessible.", 0)},
        PinCheckCase{"token_unreadable", R"({"slots": [{"token": {"label": "CPS3"}, "rv": {"C_GetTokenInfo": "0x30"}}]})",
                     errorText("Ressource lecteur inexistante ou innacessible.", 0)}),
    caseName);

// `slots` is the scenario's JSON array. `chosen` is the reader as the log names it, "(id)
// description", where the expected texts show ids counting from 1 by position unless a slot sets
// "id".
struct ChoiceCase {
    const char* name;
    std::string slots;
    std::string chosen;
};

class ReaderChoice : public FaultyCard, public ::testing::WithParamInterface<ChoiceCase> {};

// The selection is logged twice, because the trial login and the session each scan the readers.
TEST_P(ReaderChoice, TakesTheFirstCpsCard)
{
    // The slots are wrapped into a full scenario with no `rv`, so only the slot contents decide
    // the choice.
    EXPECT_EQ(pinCheck(R"({"slots": )" + GetParam().slots + "}"), "0");
    EXPECT_EQ(count(log(), "INFO : Lecteur selectionné : " + GetParam().chosen), 2u) << "trial and session";
}

INSTANTIATE_TEST_SUITE_P(
    Slots, ReaderChoice,
    ::testing::Values(
        ChoiceCase{"cps3_before_cps4",
                   R"([{"description": "Lecteur A", "token": {"label": "CPS3 A"}},
                       {"description": "Lecteur B", "token": {"label": "CPS4 B"}}])",
                   "(1) Lecteur A"},
        ChoiceCase{"cps4_after_other_labels",
                   R"([{"description": "Lecteur A", "token": {"label": "CARTE CPS3"}},
                       {"description": "Lecteur B", "token": {"label": "cps3 carte"}},
                       {"id": 9, "description": "Lecteur C", "token": {"label": "CPS4 C"}}])",
                   "(9) Lecteur C"},
        ChoiceCase{"after_an_empty_reader",
                   R"([{"description": "Lecteur vide"}, {"description": "Lecteur B", "token": {"label": "CPS3"}}])",
                   "(2) Lecteur B"},
        ChoiceCase{"after_an_unreadable_token",
                   R"([{"description": "Lecteur A", "token": {"label": "CPS3 A"}, "rv": {"C_GetTokenInfo": "0x30"}},
                       {"description": "Lecteur B", "token": {"label": "CPS3 B"}}])",
                   "(2) Lecteur B"}),
    caseName);

// The first reader's token info fails with 0x30. The warning appears twice (once per scan), and
// the list after the header starts with reader 2, so the skipped reader is not listed.
TEST_F(FaultyCard, UnreadableReaderIsSkippedWithAWarning)
{
    EXPECT_EQ(pinCheck(R"({"slots": [{"token": {"label": "CPS3 A"}, "rv": {"C_GetTokenInfo": "0x30"}},
                                     {"description": "Lecteur B", "token": {"label": "CPS3 B"}}]})"),
              "0");
    const auto messages = log();
    EXPECT_EQ(count(messages, "WARN : Impossible d'obtenir les informations du lecteur, continue..."), 2u);
    const auto found = std::find(messages.begin(), messages.end(), "INFO : Ressources lecteur trouvées:");
    ASSERT_NE(found, messages.end());
    EXPECT_EQ(*(found + 1), "INFO : (2) Lecteur B");
}

TEST_F(FaultyCard, AlreadyInitialisedLibraryLoadsWithOneWarning)
{
    // Only command 0 runs. The module answers 0x191 = 401, which the trace shows as `rv=401`.
    const auto result = run(cardScenario(R"({"C_Initialize": "0x191"})"), {call(0)});
    const auto messages = log();
    // Exactly one warning and one "OK" line show the already-initialised library is treated as
    // loaded, not as a failure.
    EXPECT_EQ(count(messages, "WARN : Cryptolib déjà initialisé."), 1u);
    EXPECT_EQ(count(messages, "INFO :     => OK."), 1u);
    EXPECT_EQ(trace("C_Initialize"), std::vector<std::string>{"C_Initialize args=null rv=401"});
}

TEST_F(FaultyCard, CardAbsentOnceIsAskedAgainBetweenItsOwnLines)
{
    EXPECT_EQ(pinCheck(cardScenario(R"({"C_OpenSession": ["0xE0"]})")), "0");
    const auto messages = log();
    // Three opens with matching begin and end lines: the failed one, its retry, and one more.
    EXPECT_EQ(count(messages, "DEBUG: C_OpenSession begin."), 3u);
    EXPECT_EQ(count(messages, "DEBUG: C_OpenSession end."), 3u);
    // A read-only serial session with the application text, and the code's four digits without terminator.
    const auto opened = trace("C_OpenSession");
    ASSERT_EQ(opened.size(), 3u);
    for (const auto& line : opened)
        EXPECT_EQ(line.rfind("C_OpenSession slot=1 flags=4 application=set notify=null", 0), 0u) << line;
    const auto logins = trace("C_Login");
    // There are only two logins despite three opens, because the open that failed produced no
    // session. The first login goes to session 1.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0], "C_Login session=1 user=1 pin=\"7391\" len=4 rv=0");
}

TEST_F(FaultyCard, TrialSessionIsClosedAndShutdownFinishesTheLibrary)
{
    // A plain card with no injected values, so every call succeeds.
    EXPECT_EQ(pinCheck(cardScenario()), "0");
    // The trial session at once, the process-wide one at shutdown, before the library is finished.
    EXPECT_EQ(trace("C_CloseSession"),
              (std::vector<std::string>{"C_CloseSession session=1 rv=0", "C_CloseSession session=2 rv=0"}));
    // One finalize and one initialize over the whole process mean the trial session reuses
    // start-up's library rather than loading its own.
    EXPECT_EQ(trace("C_Finalize"), (std::vector<std::string>{"C_Finalize rv=0"}));
    // The trial session uses the library start-up loaded and initialised.
    EXPECT_EQ(trace("C_Initialize"), (std::vector<std::string>{"C_Initialize args=null rv=0"}));
}

TEST_F(FaultyCard, NotACardLibrary)
{
    // A separate bundle holds a library that is no card library under the card's name.
    // `options.plugin` points this run at it instead of at the fixture's bundle.
    PluginBundle bundle;
    bundle.addLibrary(KAVO_TEST_NOT_A_CARD_LIBRARY, "libcps3_pkcs11.so");
    HostOptions options;
    options.plugin = bundle.pluginPath();
    const auto result = session_.runUnchecked({call(1, "", "7391"), call(6)}, options);
    // The expected code is -1, not a CKR value, since no card function was ever reached.
    EXPECT_EQ(result.answer(1), errorText("Impossible de charger les composants de la cryptolib.", -1));
}

// Command 27 on objects SoftHSM cannot produce.
std::string dataScenario(const std::string& objects, const std::string& rv = "{}")
{
    // A single token labelled "CPS3" with the given objects, searched by command 27.
    return R"({"rv": )" + rv + R"(, "slots": [{"token": {"label": "CPS3", "objects": )" + objects + "}}]}";
}

TEST_F(FaultyCard, ObjectLongerThanTheBufferEndsTheList)
{
    // The second object declares 1025 bytes. The expected result holds the first object only, so
    // reading stops there and the readable third object is not listed.
    const auto result = run(dataScenario(R"([{"label": "DATA", "value_hex": "6503 800101"},
                                             {"label": "DATA", "value_hex": "ab", "size": 1025},
                                             {"label": "DATA", "value_hex": "6503 800102"}])"),
                            {call(27, "DATA", R"({"format": {"80": "int"}})")});
    EXPECT_EQ(compact(result.json(0)), R"({"result":[{"80":1,"id":"65"}],"status":"ok"})");
}

TEST_F(FaultyCard, ObjectOfExactlyTheBufferSizeIsRead)
{
    // A value of exactly 1024 bytes is still read, which bounds the limit met in the previous
    // test.
    const auto result = run(dataScenario(R"([{"label": "DATA", "value_hex": "41", "size": 1024}])"),
                            {call(27, "DATA", "{}")});
    EXPECT_EQ(compact(result.json(0)), R"({"result":[{"41":"","id":"41"}],"status":"ok"})");
}

TEST_F(FaultyCard, HandleZeroIsSkipped)
{
    // Only the second object's value appears, so an object returned with handle 0 is passed over
    // rather than ending the list.
    const auto result = run(dataScenario(R"([{"label": "DATA", "value_hex": "6503800101", "handle": 0},
                                             {"label": "DATA", "value_hex": "6503800102"}])"),
                            {call(27, "DATA", R"({"format": {"80": "int"}})")});
    EXPECT_EQ(compact(result.json(0)), R"({"result":[{"80":2,"id":"65"}],"status":"ok"})");
}

// `rv` fails one search-related call, and `answer` is command 27's compacted JSON answer.
struct SearchFailure {
    const char* name;
    std::string rv;
    std::string answer;
};

class FailedSearches : public FaultyCard, public ::testing::WithParamInterface<SearchFailure> {};

TEST_P(FailedSearches, AreAnswered)
{
    // Every case has one readable object, so each error answer comes from the injected failure
    // alone.
    const auto result = run(dataScenario(R"([{"label": "DATA", "value_hex": "6503800101"}])", GetParam().rv),
                            {call(27, "DATA", "{}")});
    // `compact` removes layout, so the JSON can be compared as one string.
    EXPECT_EQ(compact(result.json(0)), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Search, FailedSearches,
    ::testing::Values(
        SearchFailure{"start_fails", R"({"C_FindObjectsInit": "0x30"})",
                      R"({"error":{"code":48,"description":"Cryptoki error"},"status":"error"})"},
        SearchFailure{"start_fails_with_high_bits", R"({"C_FindObjectsInit": "0x80000030"})",
                      R"({"error":{"code":2147483696,"description":"Cryptoki error"},"status":"error"})"},
        // A token failing in the middle of the search has not said what it holds: its error, not "nothing".
        SearchFailure{"next_object_fails", R"({"C_FindObjects": "0x30"})",
                      R"({"error":{"code":48,"description":"Cryptoki error"},"status":"error"})"},
        SearchFailure{"reading_fails", R"({"C_GetAttributeValue": "0x30"})",
                      R"({"error":{"code":48,"description":"Cryptoki error"},"status":"error"})"},
        SearchFailure{"opening_fails", R"({"C_OpenSession": "0x30"})",
                      R"({"error":"Impossible d'ouvrir une session cryptolib.","status":"error"})"}),
    caseName);

} // namespace

// Commands 10, 14 and 11 on a card that lacks what the signed assertion needs, or signs wrongly.
namespace {

// A signature key with no signing material of its own, joined with other objects by the cases
// below.
constexpr const char* kSignatureKey = R"({"class": "private_key", "label": "CPS_PRIV_SIG"})";
// The text expected for every assertion command when the card's signature does not verify against
// its certificate.
constexpr const char* kWrongSignature =
    "La signature de l'assertion CPS est invalide : elle ne se vérifie pas avec le "
    "certificat de la carte. Vérifiez la carte CPS et son lecteur, puis recommencez.";

// Reads the certificate from the test card's folder, so it is called only while a test runs.
std::string signatureCertificate()
{
    return R"({"class": "certificate", "label": "Certificat de Signature CPS", "value_file": ")" +
           (testCard().folder / "sig-cert.der").string() + R"("})";
}

// The card from `cardScenario` with its PIN and no injected values, holding the given objects.
std::string cardWithObjects(const std::string& objects) { return cardScenario("{}", R"("objects": [)" + objects + "]"); }

// A minimal SAML assertion with ID "_m", signed by command 14.
constexpr const char* kTemplate =
    R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" ID="_m"><saml2:Issuer/></saml2:Assertion>)";
constexpr const char* kReferenceRequest =
    R"({"Extras": {"Kavo": "AAT1", "Emetteur": "E"}, "LPS": {"IDAM": "1", "Version": "1", "Instance": "1", "Nom": "K"}})";

// Commands 10, 14 and 11 in this order. Their answers sit at indexes 1 to 3, after the code is
// stored.
const std::vector<std::string> kAssertionCommands = {call(10, ""), call(14, kTemplate, ""),
                                                     call(11, kReferenceRequest)};

// The code stored, then every command that signs an assertion.
std::vector<std::string> storeThenSign()
{
    // The code is stored first, so the commands below run logged in.
    std::vector<std::string> lines{call(1, "", "7391")};
    lines.insert(lines.end(), kAssertionCommands.begin(), kAssertionCommands.end());
    return lines;
}

// One card lacking part of what an assertion needs, and the answer every assertion command must
// give.
struct AssertionFault {
    const char* name;
    std::string (*objects)(); // called by the test: the card's folder must not be needed to list the tests
    std::string answer;
};

class AssertionFaults : public FaultyCard, public ::testing::WithParamInterface<AssertionFault> {};

TEST_P(AssertionFaults, FailEveryAssertionCommand)
{
    const auto result = run(cardWithObjects(GetParam().objects()), storeThenSign());
    // `i` starts at 1 to skip the answer of the store command.
    for (size_t i = 1; i <= kAssertionCommands.size(); ++i)
        EXPECT_EQ(result.answer(i), GetParam().answer) << kAssertionCommands[i - 1];
}

INSTANTIATE_TEST_SUITE_P(
    Card, AssertionFaults,
    ::testing::Values(
        AssertionFault{
            "no_signature_certificate",
            [] {
                // The only certificate carries the authentication label. The expected answer is
                // the same DER parse error as an unreadable signature certificate.
                return std::string(kSignatureKey) +
                       R"(, {"class": "certificate", "label": "Certificat d'Authentification CPS", "value_hex": "3003020100"})";
            },
            R"(err:{"message":"Failed parse DER"})"},
        AssertionFault{
            "signature_certificate_unreadable",
            [] {
                return std::string(kSignatureKey) +
                       R"(, {"class": "certificate", "label": "Certificat de Signature CPS", "value_hex": "3003020100"})";
            },
            R"(err:{"message":"Failed parse DER"})"},
        AssertionFault{"no_signature_key",
                       [] { return signatureCertificate() + R"(, {"class": "private_key", "label": "CPS_PRIV_AUT"})"; },
                       errorText("Signature impossible : aucune clé trouvée.", 0)}),
    caseName);

// The card signs, but its bytes are no signature of its certificate's key: the plug-in's own check stops
// the assertion before it leaves, and says why.
TEST_F(FaultyCard, AssertionWithASignatureTheCertificateDoesNotVerifyIsNotAnswered)
{
    // The key returns fixed bytes instead of a signature, so the plug-in's own check must reject
    // each of the three assertions.
    const auto result =
        run(cardWithObjects(signatureCertificate() +
                            R"(, {"class": "private_key", "label": "CPS_PRIV_SIG", "signature_hex": "0102030405"})"),
            storeThenSign());
    for (size_t i = 1; i <= kAssertionCommands.size(); ++i)
        EXPECT_EQ(result.answer(i), errorText(std::string(kWrongSignature))) << kAssertionCommands[i - 1];
    const auto messages = log();
    // There is one error line per command, so three in all, each naming an assertion ID beginning
    // with "_".
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& line) {
                                return line.starts_with("ERROR: Signature de l'assertion CPS _") &&
                                       line.find(" invalide avec la clé du certificat de signature : ") !=
                                           std::string::npos;
                            }),
              3);
    // RSA-SHA256 with PKCS #1 v1.5 padding done by the card, into a buffer of 512 bytes, once per command.
    const auto signInit = trace("C_SignInit");
    // A `mechanism=64` and `room=512` on each of three sign calls show that every command asks the
    // card to sign once.
    ASSERT_EQ(signInit.size(), 3u);
    for (const auto& line : signInit)
        EXPECT_NE(line.find(" mechanism=64 "), std::string::npos) << line;
    const auto sign = trace("C_Sign");
    ASSERT_EQ(sign.size(), 3u);
    for (const auto& line : sign)
        EXPECT_NE(line.find(" room=512 "), std::string::npos) << line;
}

// A module that signs for real with the certificate's key: every assertion passes the plug-in's own check.
TEST_F(FaultyCard, AssertionSignedWithTheCertificatesKeyIsAnswered)
{
    // The certificate and key come from the same test pair, so the signature verifies.
    const std::string certificate =
        R"({"class": "certificate", "label": "Certificat de Signature CPS", "value_file": ")" +
        testCertificates().holderDer.string() + R"("})";
    const auto result =
        run(cardWithObjects(certificate + R"(, {"class": "private_key", "label": "CPS_PRIV_SIG", )" +
                            R"("signature_key_file": ")" + testCertificates().holderKey.string() + R"("})"),
            storeThenSign());
    for (size_t i = 1; i <= kAssertionCommands.size(); ++i) {
        // A missing answer becomes an empty string, which then fails the `<SignatureValue>` check.
        const std::string answer = result.answer(i).value_or("");
        EXPECT_FALSE(answer.starts_with("err:")) << kAssertionCommands[i - 1] << ": " << answer;
        EXPECT_NE(answer.find("<SignatureValue>"), std::string::npos);
    }
}

// The token's own error reaches the host, not a code of the plug-in's.
TEST_F(FaultyCard, MechanismsThatCannotBeAskedAnswerTheTokensError)
{
    // The mechanism query fails with 0x32, and each command must answer with 50, the token's own
    // code.
    const auto result = run(cardScenario(R"({"C_GetMechanismInfo": "0x32"})",
                                         R"("objects": [)" + signatureCertificate() + ", " + kSignatureKey + "]"),
                            storeThenSign());
    for (size_t i = 1; i <= kAssertionCommands.size(); ++i)
        EXPECT_EQ(result.answer(i), errorText("Le périphérique de lecture CPS a été débranché", 50))
            << kAssertionCommands[i - 1];
}

// A card that signs for real with its certificate's key.
std::string realSigningObjects()
{
    // The same certificate and key pair as in the previous test, shared by the removal cases.
    return R"({"class": "certificate", "label": "Certificat de Signature CPS", "value_file": ")" +
           testCertificates().holderDer.string() +
           R"("}, {"class": "private_key", "label": "CPS_PRIV_SIG", "signature_key_file": ")" +
           testCertificates().holderKey.string() + R"("})";
}

// The CPS card taken out of its reader and put back, as a reader's middleware reports it (the slot kept;
// CKR_DEVICE_REMOVED, CKR_TOKEN_NOT_PRESENT, then CKR_SESSION_HANDLE_INVALID for the sessions of before):
// the next command after the card is back signs with the stored code, without command 3 and in the same
// host process. The shell steps take the card out and put it back (CARD_IN names its presence file, whose
// content names the insertion).
struct RemovalCase {
    // The gtest case name, read by `caseName`.
    const char* name;
    const char* pullAt;                // the call during which the card is taken out, or none
    std::vector<std::string> lines;    // after the code is stored, before the card is put back
    std::vector<std::string> outcomes; // of those lines
};

class CardRemoval : public FaultyCard, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(CardRemoval, TheNextCommandSignsWithTheStoredCode)
{
    // The presence file starts empty, so the card is in. The later shell step writes "back", whose
    // different content names a new insertion.
    const auto presence = dir_ / "card-in";
    writeFile(presence, "");
    session_.setEnv("CARD_IN", presence.string());
    // Without `pullAt`, the card leaves only through the shell steps listed in `lines`.
    const std::string pullAt = GetParam().pullAt ? std::string(R"("pull_at": ")") + GetParam().pullAt + R"(", )" : "";
    const std::string scenario =
        R"({"slots": [{"description": "Lecteur PSS 1", "presence_file": ")" + presence.string() + R"(", )" + pullAt +
        R"("token": {"label": "CPS3 CARTE", "pin": "7391", "objects": [)" + realSigningObjects() + "]}}]}";
    std::vector<std::string> lines{call(1, "", "7391")};
    lines.insert(lines.end(), GetParam().lines.begin(), GetParam().lines.end());
    // The card is put back, and then commands 10 and 11 must sign with the code stored at the
    // start.
    lines.insert(lines.end(), {shellStep(R"(echo back > "$CARD_IN")"), call(10, ""), call(11, kReferenceRequest)});
    const auto result = run(scenario, lines);

    std::vector<std::string> outcomes;
    // Index 0 is the store command, so outcomes start at 1 and line up with `expected`.
    for (size_t i = 1; i < lines.size(); ++i)
        outcomes.push_back(assertionOutcome(result.answer(i)));
    std::vector<std::string> expected = GetParam().outcomes;
    // The put-back step exits 0 and both following commands sign.
    expected.insert(expected.end(), {"exit 0", "signed", "signed"});
    EXPECT_EQ(outcomes, expected);

    const auto messages = log();
    // No command 3 appears in the log, so recovery never needed the code entered again.
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : 3"), 0u);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.starts_with("WARN : La carte CPS ou sa connexion a disparu (");
    }));
    // Taken out and put back, the card was only ever handed the code stored.
    for (const auto& login : trace("C_Login"))
        EXPECT_NE(login.find(R"(pin="7391")"), std::string::npos) << login;
}

// Removing the presence file takes the card out until the put-back step writes it again.
const std::string kTakeOut = shellStep(R"(rm -f "$CARD_IN")");

// Taken out between commands, taken out with a command run while it is out (which finds no
// reader), and taken out during `C_Sign` (which answers 50).
INSTANTIATE_TEST_SUITE_P(
    Reader, CardRemoval,
    ::testing::Values(
        RemovalCase{"out_and_back_between_two_commands", nullptr, {call(10, ""), kTakeOut}, {"signed", "exit 0"}},
        RemovalCase{"a_command_while_out",
                    nullptr,
                    {call(10, ""), kTakeOut, call(10, "")},
                    {"signed", "exit 0", errorText("Ressource lecteur inexistante ou innacessible.", 0)}},
        RemovalCase{"out_during_a_command",
                    "C_Sign",
                    {call(10, "")},
                    {errorText("Le périphérique de lecture CPS a été débranché", 50)}}),
    caseName);

} // namespace

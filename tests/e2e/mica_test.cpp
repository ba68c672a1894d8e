// MICA as the host sees it: the library search and start-up in the log, the version and close commands,
// the Vitale check and the Vitale half of command 14, with the simulated MICA beside a plug-in copy.

#include "tests/support/card_sims.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_support;

// rfind starting at position 0 can only match at index 0, so this is a prefix test; an empty
// prefix always matches.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The log lines from the first one starting with `first`, `count` of them.
std::vector<std::string> linesFrom(const std::vector<std::string>& messages, const std::string& first, size_t count)
{
    // When no message starts with `first`, start equals end and the result is empty; the count is
    // clipped to the lines left, so asking for 6 lines with 2 remaining yields those 2.
    const auto start = std::find_if(messages.begin(), messages.end(), [&](const auto& m) { return startsWith(m, first); });
    const auto available = static_cast<size_t>(messages.end() - start);
    return std::vector<std::string>(start, start + static_cast<std::ptrdiff_t>(std::min(count, available)));
}

// A plug-in copy with the simulated MICA beside it (or none), driven by one scenario.
class Mica : public ::testing::Test {
protected:
    // Each test drives the plug-in copy in the bundle's folder, which is why the candidate library
    // path is that folder's libmica.so.
    Mica() { session.usePlugin(bundle.pluginPath()); }

    // This must come before run, since start-up loads MICA; the variant selects a simulator build,
    // such as "_noversion". Without this call the folder holds no libmica.so and every search
    // fails.
    void withMica(const std::string& variant = "") { bundle.addLibrary(micaSimulator(variant), "libmica.so"); }

    // The card simulators' options carry the scenario and the trace file to the host, so
    // micaScenario must be set before run and micaTrace read after it.
    HostResult run(const std::vector<std::string>& lines) { return session.run(lines, sims.options()); }

    std::string candidateBesidePlugin() const { return (bundle.pluginFolder() / "libmica.so").generic_string(); }

    HostSession session;
    PluginBundle bundle;
    CardSimulators sims;
};

TEST_F(Mica, WithoutCandidateEveryCallSearchesAgainAndFindsNothing)
{
    const auto result = run({call(4)});
    EXPECT_EQ(result.answer(0), "") << "MICA missing: an empty version";

    const std::vector<std::string> search = {
        "INFO : Chargement de la bibliothèque MICA.",
        "INFO : Essai /opt/santesocial/mica/libmica64.so",
        "INFO :     => échoué, continue...",
        "INFO : Essai " + candidateBesidePlugin(),
        "INFO :     => échoué, continue...",
        "ERROR: Chargement de la bibliothèque MICA échoué.",
    };
    const auto messages = session.log();
    auto expected = std::vector<std::string>{"INFO : Initialisation de Mica."};
    for (int wrapper = 0; wrapper < 2; ++wrapper) // MICA_Terminer, then MICA_Init
        expected.insert(expected.end(), search.begin(), search.end());
    // After both failed searches, the init step logs code 65535 with an empty text, followed by
    // the error line.
    expected.insert(expected.end(), {"ERROR:   Erreur mica (65535): ", "INFO :     => Erreur."});
    EXPECT_EQ(linesFrom(messages, "INFO : Initialisation de Mica.", expected.size()), expected);

    // Command 4 searches again: the line right after its selector line starts the whole search,
    // which is why element 0, the selector line itself, is skipped.
    const auto version = linesFrom(messages, "DEBUG: PluginMain selector : 4", search.size() + 1);
    EXPECT_EQ(std::vector<std::string>(version.begin() + 1, version.end()), search);
}

TEST_F(Mica, StartUpLoadsTheLibraryBesideThePluginAndInitialisesIt)
{
    withMica();
    run({call(0)});
    const std::vector<std::string> expected = {
        "INFO : Initialisation de Mica.",
        "INFO : Chargement de la bibliothèque MICA.",
        "INFO : Essai /opt/santesocial/mica/libmica64.so",
        "INFO :     => échoué, continue...",
        "INFO : Essai " + candidateBesidePlugin(),
        "INFO : Chargement réussi. Chemin de la biliothèque: " + candidateBesidePlugin(),
        "INFO : Chargement des fonctions MICA",
        "INFO : Chargement des fonctions terminé",
        "INFO : MICA: Appel à MICA_Terminer.",
        "INFO : MICA: Appel à MICA_Init.",
        "INFO :     => OK.",
    };
    const auto messages = session.log();
    EXPECT_EQ(linesFrom(messages, "INFO : Initialisation de Mica.", expected.size()), expected);
    EXPECT_EQ(count(messages, "INFO : Chargement de la bibliothèque MICA."), 1u) << "loaded once for the process";
    // Selector -2 ends MICA.
    EXPECT_EQ(sims.micaTrace(), (std::vector<std::string>{"MICA_Terminer", "MICA_Init reserved=null", "MICA_Terminer"}));
    // Then the card library is finished, and nothing more is logged.
    ASSERT_GE(messages.size(), 3u);
    // The last three lines show MICA ended at shutdown, then the card library finished.
    EXPECT_EQ(std::vector<std::string>(messages.end() - 3, messages.end()),
              (std::vector<std::string>{"INFO : MICA: Appel à MICA_Terminer.", "DEBUG: C_Finalize begin.",
                                        "DEBUG: C_Finalize end."}));
}

// `log` is a run of consecutive lines found from its first entry; `trace` lists the MICA calls the
// simulator saw, with the shutdown call removed by the test.
struct StartupCase {
    const char* name;
    const char* codes; // the scenario's "return_codes"
    std::vector<std::string> log;
    std::vector<std::string> trace;
};

class MicaStartup : public Mica, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(MicaStartup, LogsTheCodes)
{
    withMica();
    // The scenario becomes {"return_codes": <codes>}, so each case's codes text must be a JSON
    // object.
    sims.micaScenario(std::string(R"({"return_codes": )") + GetParam().codes + "}");
    run({call(0)});
    const auto& expected = GetParam().log;
    EXPECT_EQ(linesFrom(session.log(), expected.front(), expected.size()), expected);
    auto trace = sims.micaTrace();
    trace.pop_back(); // shutdown
    EXPECT_EQ(trace, GetParam().trace);
}

// With "count": 1, MICA_Terminer fails only on its first call: code 40974 stops start-up before
// MICA_Init, while any other code on MICA_Terminer is ignored and MICA_Init runs and succeeds.
INSTANTIATE_TEST_SUITE_P(
    Codes, MicaStartup,
    ::testing::Values(
        StartupCase{"init_code_of_the_table",
                    R"({"MICA_Init": 41250})",
                    {"INFO : MICA: Appel à MICA_Init.",
                     "ERROR:   Erreur mica (41250): Paramètre non autorisé lors de l'initialisation du composant MICA : ",
                     "INFO :     => Erreur."},
                    {"MICA_Terminer", "MICA_Init reserved=null"}},
        StartupCase{"init_code_outside_the_table",
                    R"({"MICA_Init": 12345})",
                    {"INFO : MICA: Appel à MICA_Init.", "ERROR:   Erreur mica (12345): ", "INFO :     => Erreur."},
                    {"MICA_Terminer", "MICA_Init reserved=null"}},
        StartupCase{"internal_error_when_ending",
                    R"({"MICA_Terminer": {"return_code": 40974, "count": 1}})",
                    {"INFO : MICA: Appel à MICA_Terminer.",
                     "ERROR: Une erreur interne à MICA s'est produite lors de l'initialisation du composant MICA : ",
                     "INFO :     => Erreur."},
                    {"MICA_Terminer"}},
        StartupCase{"other_code_when_ending",
                    R"({"MICA_Terminer": 41250})",
                    {"INFO : MICA: Appel à MICA_Init.", "INFO :     => OK."},
                    {"MICA_Terminer", "MICA_Init reserved=null"}}),
    caseName);

TEST_F(Mica, AStartUpFailureDoesNotStopThePlugin)
{
    withMica();
    // MICA_Init fails with 41250, yet command 4 still reaches the loaded library and answers its
    // version.
    sims.micaScenario(R"({"version": "02.10.05", "return_codes": {"MICA_Init": 41250}})");
    const auto result = run({call(4)});
    EXPECT_EQ(result.answer(0), "02.10.05");
}

struct VersionCase {
    const char* name;
    int code; // forced on MICA_LireVersion, 0 for none
    std::string answer;
};

class MicaVersion : public Mica, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MicaVersion, AnswersTheTextOrFailsOnTheDocumentedCodes)
{
    withMica();
    const auto& c = GetParam();
    // Code 0 is written as "MICA_LireVersion": 0 and answers like success; only 40974, 40982 and
    // 41251 become err: messages, while 41250 still returns the version.
    sims.micaScenario(R"({"version": "02.10.05", "return_codes": {"MICA_LireVersion": )" + std::to_string(c.code) + "}}");
    const auto result = run({call(4)});
    EXPECT_EQ(result.answer(0), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MicaVersion,
    ::testing::Values(
        VersionCase{"success", 0, "02.10.05"}, VersionCase{"other_code", 41250, "02.10.05"},
        VersionCase{"internal_error", 40974,
                    R"(err:{"message":"Une erreur interne MICA à eu lieu lors de la lecture de version du composant MICA :"})"},
        VersionCase{"bad_form", 40982,
                    R"(err:{"message":"L'erreur - Le paramètre de retour de la version n'est pas de la forme XX.YY.ZZ - à eu lieu lors de la lecture de version du composant MICA :"})"},
        VersionCase{"bad_parameter", 41251,
                    R"(err:{"message":"L'erreur - Paramètre version - à eu lieu lors de la lecture de version du composant MICA :"})"}),
    caseName);

TEST_F(Mica, AMissingEntryPointAnswersLikeAMissingLibrary)
{
    // The "_noversion" build lacks MICA_LireVersion: the load logs that the function is missing,
    // and command 4 answers empty without calling into MICA.
    withMica("_noversion");
    sims.micaScenario(R"({"version": "02.10.05"})");
    const auto result = run({call(4)});
    EXPECT_EQ(result.answer(0), "");
    const auto messages = session.log();
    EXPECT_EQ(count(messages, "ERROR: Chargement de la fonction MICA_LireVersion échoué."), 1u);
    EXPECT_EQ(count(messages, "INFO : MICA: Appel à MICA_LireVersion."), 0u);
}

TEST_F(Mica, WithoutTheUnusedSignatureEntryPointEverythingWorks)
{
    withMica("_nosig");
    sims.micaScenario(R"({"version": "02.10.05", "resources": {"Vitale": "123"}})");
    // Command 13 selects the resource "Vitale", command 26 checks serial "123", and command 3
    // closes; result 2 is the check.
    const auto result = run({call(4), call(13, "Vitale", "CPS", 1), call(26, "123"), call(3)});
    EXPECT_EQ(result.answer(0), "02.10.05");
    EXPECT_EQ(result.json(2)["status"].asString(), "ok");
    EXPECT_EQ(result.answer(3), "{}");
    // The missing signature entry point is reported once at load and does not stop the other
    // functions from loading.
    EXPECT_EQ(count(session.log(), "ERROR: Chargement de la fonction MICA_SignatureVitale échoué."), 1u);
}

TEST_F(Mica, CloseEndsMicaAndAnswersAnEmptyObject)
{
    withMica();
    const auto result = run({call(3)});
    EXPECT_EQ(result.answer(0), "{}");
    // The crypto close step finishes the card library start-up initialised.
    const auto after = linesFrom(session.log(), "DEBUG: PluginMain selector : 3", 6);
    EXPECT_EQ(after, (std::vector<std::string>{"DEBUG: PluginMain selector : 3", "DEBUG: CloseCrypto start ...",
                                               "DEBUG: C_Finalize begin.", "DEBUG: C_Finalize end.",
                                               "DEBUG: CloseCrypto end ...", "INFO : MICA: Appel à MICA_Terminer."}));
}

TEST_F(Mica, CloseFailsOnlyOnMicasInternalError)
{
    withMica();
    // Only 40974, MICA's internal error, turns the close into an err: answer; the next test shows
    // that 41250 still answers "{}".
    sims.micaScenario(R"({"return_codes": {"MICA_Terminer": 40974}})");
    const auto result = run({call(3)});
    EXPECT_EQ(result.answer(0),
              R"(err:{"message":"Une erreur interne à MICA s'est produite lors de la fermeture du composant MICA : "})");
}

TEST_F(Mica, CloseIgnoresMicasOtherCodes)
{
    withMica();
    sims.micaScenario(R"({"return_codes": {"MICA_Terminer": 41250}})");
    EXPECT_EQ(run({call(3)}).answer(0), "{}");
}

// Command 26 on the card "123456789012" in the resource "Vitale", with MICA's return code forced or not.
struct CheckCase {
    const char* name;
    std::string serial;
    // With -1, the scenario gets no return_codes member, so the simulator returns the code it
    // computes for the card.
    int forcedCode; // -1: MICA's own code
    std::string status;
    std::string what; // for "error"
    int code;
};

class VitaleCheck : public Mica, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VitaleCheck, ClassifiesTheCodeThenTheState)
{
    const CheckCase& c = GetParam();
    withMica();
    std::string codes;
    // The forced code is spliced in as one more member, just before the scenario's closing brace.
    if (c.forcedCode >= 0)
        codes = R"(, "return_codes": {"MICA_ControlePresenceCarteVitale": )" + std::to_string(c.forcedCode) + "}";
    // The scenario also defines the resource "Inconnue", with serial "999" and state 255, though
    // it is never selected here.
    sims.micaScenario(R"({"resources": {"Vitale": "123456789012", "Inconnue": {"serial": "999", "state": 255}})" + codes +
                      "}");
    const auto result = run({call(13, "Vitale", "CPS", 1), call(26, c.serial)});
    const Json::Value answer = result.json(1);
    EXPECT_EQ(answer["status"].asString(), c.status);
    if (c.status == "ok") {
        EXPECT_EQ(answer["result"], Json::Value(true));
    } else {
        EXPECT_EQ(answer["error"]["what"].asString(), c.what);
        EXPECT_EQ(answer["error"]["code"].asInt(), c.code);
    }
    // Trace entry 2 is the first call after start-up's MICA_Terminer and MICA_Init: the presence
    // check with the selected resource and the serial asked.
    EXPECT_EQ(sims.micaTrace().at(2), "MICA_ControlePresenceCarteVitale resource=\"Vitale\" serial=\"" + c.serial + "\"");
}

// The code is classified first: 0x9000, 0xB000 and 0xFFFF count as success and leave the card
// state to decide, so serial "999" still gives error 2. Code 0x9001 is reported as PCSC, 0x8FFF
// and 1 as GALSS, and 0xA00E as Mica, each with the code in hex in the text and as the error code.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VitaleCheck,
    ::testing::Values(
        CheckCase{"expected_card", "123456789012", -1, "ok", "", 0},
        CheckCase{"other_card", "999", -1, "error", "Carte Vitale présente différente de l'entrée", 2},
        CheckCase{"code_9000_is_success", "123456789012", 0x9000, "ok", "", 0},
        CheckCase{"code_9000_then_the_state", "999", 0x9000, "error", "Carte Vitale présente différente de l'entrée", 2},
        CheckCase{"code_9001_is_pcsc", "123456789012", 0x9001, "error", "Erreur PCSC: PCSC (0x9001)", 0x9001},
        CheckCase{"code_8fff_is_galss", "123456789012", 0x8FFF, "error", "Erreur PCSC: GALSS (0x8fff)", 0x8FFF},
        CheckCase{"code_1_is_galss", "123456789012", 1, "error", "Erreur PCSC: GALSS (0x1)", 1},
        CheckCase{"code_a00e_is_mica", "123456789012", 0xA00E, "error", "Erreur PCSC: Mica (0xa00e)", 0xA00E},
        CheckCase{"code_b000_is_success", "123456789012", 0xB000, "ok", "", 0},
        CheckCase{"code_ffff_is_success", "123456789012", 0xFFFF, "ok", "", 0}),
    caseName);

TEST_F(Mica, CheckReportsAnAbsentAndAnUnknownCard)
{
    withMica();
    sims.micaScenario(R"({"resources": {"Vide": null, "Inconnue": {"serial": "999", "state": 255}}})");
    // A null resource means no card, which gives code 3; the "Inconnue" card with state 255 gives
    // the unknown-card error with code 255.
    const auto result = run({call(13, "Vide", "CPS", 1), call(26, "999"), call(13, "Inconnue", "CPS", 1), call(26, "999")});
    EXPECT_EQ(result.json(1)["error"]["what"].asString(), "Carte Vitale absente");
    EXPECT_EQ(result.json(1)["error"]["code"].asInt(), 3);
    EXPECT_EQ(result.json(3)["error"]["what"].asString(), "Carte Vitale inconnue");
    EXPECT_EQ(result.json(3)["error"]["code"].asInt(), 255);
}

TEST_F(Mica, CheckLogsMicasCodeAndTheState)
{
    withMica();
    // 36864 is 0x9000, a success code, so the check goes on to the state: serial "999" differs
    // from "123", and the state logged is 2.
    sims.micaScenario(R"({"resources": {"Vitale": "123"}, "return_codes": {"MICA_ControlePresenceCarteVitale": 36864}})");
    run({call(13, "Vitale", "CPS", 1), call(26, "999")});
    const auto lines = linesFrom(session.log(), "DEBUG: Retour Mica", 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"DEBUG: Retour Mica: 36864 (0x9000)", "DEBUG: Etat vitale: 2 (0x2)"}));
}

TEST_F(Mica, CheckWithoutMicaLetsTheStateDecide)
{
    // With no withMica the library is missing, yet command 26 answers ok with true.
    const auto result = run({call(26, "123")});
    EXPECT_EQ(result.json(0)["status"].asString(), "ok");
    EXPECT_EQ(result.json(0)["result"], Json::Value(true));
}

TEST_F(Mica, CheckAnswersTheLibraryWritersShape)
{
    withMica();
    const auto result = run({call(26, "123")});
    // A missing answer is compared as the text "(no answer)", so the mismatch shows up in the
    // expected-file comparison.
    EXPECT_TRUE(matchesExpectedFile(result.answer(0).value_or("(no answer)"), "vitale_check_absent.json"));
}

// The NameID with NameQualifier "VITALE" carries the serial that command 14 checks against the
// card in the selected resource.
constexpr const char* kVitaleAssertion = R"(<?xml version="1.0"?>
<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_a" Version="2.0">
  <Issuer>X</Issuer>
  <Subject><NameID NameQualifier="VITALE">123456789012</NameID></Subject>
</Assertion>
)";

TEST_F(Mica, VitaleAssertionIsCheckedAndWrittenOnOneLine)
{
    withMica();
    sims.micaScenario(R"({"resources": {"Vitale": "123456789012"}})");
    const auto result = run({call(13, "Vitale", "CPS", 1), call(14, "", kVitaleAssertion)});
    // The answer drops the XML declaration and the whitespace between elements, keeping the
    // elements and attributes as given.
    EXPECT_EQ(result.answer(1), "<Assertion xmlns=\"urn:oasis:names:tc:SAML:2.0:assertion\" ID=\"_a\" Version=\"2.0\">"
                                "<Issuer>X</Issuer><Subject><NameID NameQualifier=\"VITALE\">123456789012</NameID>"
                                "</Subject></Assertion>");
    EXPECT_EQ(sims.micaTrace().at(2), "MICA_ControlePresenceCarteVitale resource=\"Vitale\" serial=\"123456789012\"");
}

TEST_F(Mica, VitaleAssertionOfAnotherCardFailsTheCommand)
{
    withMica();
    sims.micaScenario(R"({"resources": {"Vitale": "999"}})");
    const auto result = run({call(13, "Vitale", "CPS", 1), call(14, "", kVitaleAssertion)});
    // A card that differs from the assertion's serial fails the whole command with the same text
    // that command 26 reports.
    EXPECT_EQ(result.answer(1), R"(err:{"message":"Carte Vitale présente différente de l'entrée"})");
}

TEST_F(Mica, AssertionPairOfEmptyTextsIsEmpty)
{
    withMica();
    // Command 14 with no parameters answers like the pair of empty texts.
    const auto result = run({call(14, "", ""), call(14)});
    EXPECT_EQ(result.answer(0), "");
    EXPECT_EQ(result.answer(1), "");
    // Three trace entries mean start-up's MICA_Terminer and MICA_Init and shutdown's
    // MICA_Terminer, with no presence check between them.
    EXPECT_TRUE(sims.micaTrace().size() == 3u) << "no presence check: start-up and shutdown only";
}

} // namespace

// The plug-in and the test CPS card (SoftHSM2), as the practice software drives them: the CPS code
// (command 1), the guard of the signing commands, the card session (commands 6 and 7), the card's data
// objects (command 27), and the code never showing in the log or an answer.

#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

using testing_support::PrintTo;

using namespace testing_support;

// Command 27's answer to a failure of its own session.
std::string sessionError(const std::string& message)
{
    Json::Value answer;
    answer["status"] = "error";
    answer["error"] = message;
    return compact(answer);
}

// One test's user profile and copy of the card.
class Card : public ::testing::Test {
protected:
    Card() { session_.useCard(card_); }

    HostResult run(const std::vector<std::string>& lines) const { return session_.run(lines); }
    std::vector<std::string> log() const { return session_.log(); }

    std::string pin() const { return card_.card().pin(); }
    std::string storePin() const { return call(1, "", pin()); }
    static std::string wrongPin() { return "1234"; }

    HostSession session_;
    CardCopy card_;
};

TEST_F(Card, PinOpensALoggedInSessionOnce)
{
    const auto result = run({storePin(), call(6), call(7), call(6), call(7)});
    EXPECT_EQ(result.answer(0), "");
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(result.answer(i), "0") << i;

    // One trial login on a session of its own, one login of the process-wide session; later commands reuse it.
    const auto messages = log();
    EXPECT_EQ(count(messages, "DEBUG: C_Login begin."), 2u);
    EXPECT_EQ(count(messages, "DEBUG: C_OpenSession begin."), 2u);
    const std::string chosen = "INFO : Lecteur selectionné : ";
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.rfind(chosen, 0) == 0; }),
              2);
    std::string slot = " ";
    slot += card_.slotDescription();
    EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.rfind(chosen, 0) == 0 && m.ends_with(slot); }),
              messages.end());
}

TEST_F(Card, StoringTheSameDigitsAgainLogsInAgain)
{
    const auto result = run({storePin(), call(6), storePin(), call(6)});
    EXPECT_EQ(result.answer(3), "0");
    EXPECT_EQ(count(log(), "DEBUG: C_Login begin."), 4u);
}

TEST_F(Card, GuardedCommandsWithoutACodeSayItWasNeverStored)
{
    const auto result = run({call(5, "{}"), call(6), call(7), call(10, "<Assertion/>")});
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(result.answer(i), errorText("Le code CPS n'a pas été enregistré.")) << i;
    EXPECT_EQ(count(log(), "DEBUG: C_Login begin."), 0u);
}

struct StoreCase {
    const char* name;
    std::string code;
    std::string answer;
};

class StoringACode : public Card, public ::testing::WithParamInterface<StoreCase> {};

// A refused code is a failure like any other: the code stored before is forgotten.
TEST_P(StoringACode, RefusesWhatIsNotFourDigits)
{
    const auto result = run({storePin(), call(1, "", GetParam().code), call(7)});
    EXPECT_EQ(result.answer(1), GetParam().answer);
    EXPECT_EQ(result.answer(2), errorText("Le code CPS n'est pas entré ou a expiré."));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StoringACode,
    ::testing::Values(
        StoreCase{"letter", "12a4", errorText("Code CPS non valide : code valide avec des chiffres uniquement.", -1)},
        StoreCase{"three_digits", "123", errorText("Code CPS non valide : nombre de caractère incorrecte.", -1)},
        StoreCase{"five_digits", "12345", errorText("Code CPS non valide : nombre de caractère incorrecte.", -1)},
        // The empty text is no failure: it forgets the code with a warning and answers the empty text.
        StoreCase{"empty_forgets", "", ""}),
    caseName);

TEST_F(Card, EmptyCodeWarnsThatThereIsABetterWay)
{
    run({call(1, "", "")});
    EXPECT_EQ(count(log(), "WARN : Réinitialisation du code CPS par assignation. Préférez la méthode "
                           "de réinit. prévue à cette effet."),
              1u);
}

TEST_F(Card, WrongPinFailsWithTheCardsMessageAndIsForgotten)
{
    const auto result = run({call(1, "", wrongPin()), call(6), call(7), storePin(), call(7), call(6)});
    EXPECT_EQ(result.answer(1), errorText(card_.wrongCodeMessage(1), 160));
    EXPECT_EQ(result.answer(2), errorText("Le code CPS n'est pas entré ou a expiré."));
    EXPECT_EQ(result.answer(4), "0");
    EXPECT_EQ(result.answer(5), "0");
    // The wrong code was tried once, by the trial login, and never again.
    EXPECT_EQ(count(log(), "DEBUG: C_Login begin."), 3u);
}

TEST_F(Card, ShutdownDropsTheSession)
{
    const auto result = run({storePin(), call(7), call(-2), call(7), call(6)});
    EXPECT_EQ(result.answer(1), "0");
    // Shutdown also forgot the code, which the guard of 6 and 7 asks first.
    EXPECT_EQ(result.answer(3), errorText("Le code CPS n'est pas entré ou a expiré."));
    EXPECT_EQ(result.answer(4), errorText("Le code CPS n'est pas entré ou a expiré."));
    EXPECT_EQ(count(log(), "DEBUG: C_CloseSession begin."), 2u) << "trial, shutdown";
}

TEST_F(Card, CloseDropsTheSessionUntilTheNextCodeIsStored)
{
    const auto result = run({storePin(), call(7), call(3), call(7), storePin(), call(7)});
    EXPECT_EQ(result.answer(1), "0");
    EXPECT_EQ(result.answer(2), "{}");
    EXPECT_EQ(result.answer(3), errorText("Session cryptographique non initialisée."));
    EXPECT_EQ(result.answer(5), "0");
    const auto messages = log();
    EXPECT_EQ(count(messages, "DEBUG: C_CloseSession begin."), 4u) << "trial, command 3, trial, shutdown";
}

// Command 3 ends the card library cleanly (its sessions closed, C_Finalize, unloaded); the next card
// command loads and initialises it again and signs with the code still stored.
TEST_F(Card, CloseFinishesTheLibraryAndTheNextCommandSigns)
{
    const auto result = run({storePin(), call(10, ""), call(3), call(10, ""), call(27, "CPS_ID_CARD", "{}")});
    EXPECT_TRUE(result.answer(1).value_or("").starts_with("<Assertion")) << result.answer(1).value_or("");
    EXPECT_EQ(result.answer(2), "{}");
    EXPECT_TRUE(result.answer(3).value_or("").starts_with("<Assertion")) << result.answer(3).value_or("");
    EXPECT_EQ(result.json(4)["status"], "ok");
    const auto messages = log();
    const auto close = std::find(messages.begin(), messages.end(), "DEBUG: PluginMain selector : 3");
    ASSERT_NE(close, messages.end());
    const auto finalised = std::find(close, messages.end(), "DEBUG: C_Finalize begin.");
    EXPECT_NE(finalised, messages.end());
    EXPECT_LT(std::find(close, messages.end(), "DEBUG: C_CloseSession begin."), finalised) << "sessions first";
    const auto next = std::find(close, messages.end(), "DEBUG: PluginMain selector : 10");
    EXPECT_LT(finalised, next);
    EXPECT_NE(std::find_if(next, messages.end(),
                           [](const std::string& m) { return m.starts_with("INFO : Chargement de la cryptolib: "); }),
              messages.end())
        << "loaded again";
    EXPECT_EQ(count(messages, "DEBUG: C_Initialize begin."), 2u);
    EXPECT_EQ(count(messages, "DEBUG: C_Finalize begin."), 2u) << "command 3, shutdown";
    EXPECT_EQ(count(messages, "DEBUG: C_Login begin."), 3u) << "trial and session, then the new session only";
}

// A code mistyped twice: each is tried once by the card, whose PIN flags give the tries left.
TEST_F(Card, TwoWrongCodesFollowTheTokensFlags)
{
    const auto result = run({call(1, "", wrongPin()), call(6), call(1, "", wrongPin()), call(6)});
    EXPECT_EQ(result.answer(1), errorText(card_.wrongCodeMessage(1), 160));
    EXPECT_EQ(result.answer(3), errorText(card_.wrongCodeMessage(2), 160));
    EXPECT_EQ(count(log(), "DEBUG: C_Login begin."), 2u);
}

// The process is logged in when a wrong code is typed: the card judges it all the same (logged out first),
// once, and the right code typed next works.
TEST_F(Card, AWrongCodeAfterTheRightOneIsCheckedByTheCard)
{
    const auto result =
        run({storePin(), call(6), call(1, "", wrongPin()), call(6), call(7), storePin(), call(6), call(10, "")});
    EXPECT_EQ(result.answer(1), "0");
    EXPECT_EQ(result.answer(3), errorText(card_.wrongCodeMessage(1), 160));
    EXPECT_EQ(result.answer(4), errorText("Le code CPS n'est pas entré ou a expiré."));
    EXPECT_EQ(result.answer(6), "0");
    EXPECT_TRUE(result.answer(7).value_or("").starts_with("<Assertion")) << result.answer(7).value_or("");
    const auto messages = log();
    EXPECT_EQ(count(messages, "DEBUG: C_Logout begin."), 1u);
    EXPECT_EQ(count(messages, "DEBUG: C_Login begin."), 5u) << "trial and session for each right code, one trial for the wrong";
}

// Command 27: the objects of a label decoded with the host's format, in a set since the card decides
// their order.
std::multiset<std::string> decodedObjects(const Json::Value& answer)
{
    std::multiset<std::string> objects;
    for (const auto& object : answer["result"])
        objects.insert(compact(object));
    return objects;
}

TEST_F(Card, DataObjectsAreDecodedWithTheFormat)
{
    const Json::Value& objects = card_.card().description["data_objects"];
    std::map<std::string, Json::Value> byLabel;
    for (const auto& object : objects)
        if (!object["private"].asBool())
            byLabel[object["label"].asString()].append(object);
    ASSERT_GE(byLabel.size(), 3u);

    std::vector<std::string> lines;
    for (const auto& [label, described] : byLabel) {
        Json::Value options;
        options["format"] = described[0]["format"];
        lines.push_back(call(27, label, compact(options)));
    }
    const auto result = run(lines);
    size_t i = 0;
    for (const auto& [label, described] : byLabel) {
        const Json::Value answer = result.json(i++);
        EXPECT_EQ(answer["status"], "ok") << label;
        EXPECT_EQ(answer.size(), 2u) << label;
        std::multiset<std::string> expected;
        for (const auto& object : described)
            expected.insert(compact(object["decoded"]));
        EXPECT_EQ(decodedObjects(answer), expected) << label;
    }
}

TEST_F(Card, DataObjectsWithoutFormatAreTexts)
{
    const auto result = run({call(27, "CPS_ACTIVITE_PS", ""), call(27, "CPS_ACTIVITE_PS", "{\"format\": \"int\"}")});
    for (size_t i = 0; i < 2; ++i) {
        const auto answer = result.json(i);
        ASSERT_EQ(answer["result"].size(), 2u);
        std::set<std::string> names;
        for (const auto& object : answer["result"])
            names.insert(object["81"].asString());
        EXPECT_EQ(names, (std::set<std::string>{"CABINET A", "CABINET B"}));
        EXPECT_EQ(answer["result"][0]["80"].asString().size(), 1u) << "one byte as text";
    }
}

TEST_F(Card, NothingFoundIsAWarning)
{
    const auto result = run({call(27, "AUCUN_OBJET", "{}"), call(27, "CPS_INFO_PRIVEE", "{}")});
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(matchesExpectedFile(result.answer(i).value_or("(no answer)"), "data_objects_not_found.json")) << i;
}

TEST_F(Card, PrivateObjectsNeedAValidCode)
{
    const std::string privateObjects = call(27, "CPS_INFO_PRIVEE", R"({"private": true, "format": {"80": "int"}})");
    const auto result = run({privateObjects, storePin(), privateObjects});
    EXPECT_EQ(result.json(0)["status"], "warn") << "no code: no login is tried";
    const auto answer = result.json(2);
    EXPECT_EQ(answer["status"], "ok");
    ASSERT_EQ(answer["result"].size(), 1u);
    EXPECT_EQ(answer["result"][0]["80"], 7);
    EXPECT_EQ(answer["result"][0]["81"], "CONFIDENTIEL");
    EXPECT_EQ(count(log(), "DEBUG: C_Login begin."), 1u) << "no trial login for command 27";
}

// The command answers the login failure itself, and forgets the refused code so that it is not tried again.
TEST_F(Card, RefusedCodeIsAnsweredByTheCommandAndForgotten)
{
    const std::string privateObjects = call(27, "CPS_INFO_PRIVEE", R"({"private": true})");
    const auto result = run({call(1, "", wrongPin()), privateObjects, privateObjects, call(7)});
    EXPECT_EQ(compact(result.json(1)), sessionError(card_.wrongCodeMessage(1)));
    EXPECT_EQ(result.json(2)["status"], "warn");
    EXPECT_EQ(result.answer(3), errorText("Le code CPS n'est pas entré ou a expiré."));
    EXPECT_EQ(count(log(), "DEBUG: C_Login begin."), 1u);
}

TEST_F(Card, StartUpLoadsTheCardLibraryFromThePluginsFolderLast)
{
    run({call(0), call(0)});
    const auto messages = log();
    const auto mica = std::find(messages.begin(), messages.end(), "INFO : Initialisation de Mica.");
    const auto crypto = std::find(messages.begin(), messages.end(), "INFO : Initialisation de la cryptolib.");
    ASSERT_NE(crypto, messages.end());
    EXPECT_LT(mica, crypto);
    const auto folder = builtPluginPath().parent_path();
    const std::vector<std::string> expected = {
        "INFO : Initialisation de la cryptolib.",
        "INFO : Chargement de la cryptolib: /usr/local/lib/libcps3_pkcs11.so",
        "INFO : Chargement de la cryptolib: /usr/lib/libcps3_pkcs11.so",
        "INFO : Chargement de la cryptolib: " + (folder / "libcps3_pkcs11.so").string(),
        "DEBUG: C_Initialize begin.",
        "DEBUG: C_Initialize end.",
        "INFO :     => OK.",
        "DEBUG: PluginMain selector : -1",
    };
    ASSERT_GE(static_cast<size_t>(messages.end() - crypto), expected.size());
    EXPECT_EQ(std::vector<std::string>(crypto, crypto + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_EQ(count(messages, "INFO : Initialisation de la cryptolib."), 1u);
}

TEST(CardLibrary, MissingLibraryFailsTheFirstStartUpOnly)
{
    HostSession session;
    PluginBundle bundle;
    bundle.removeLibrary("libcps3_pkcs11.so");
    session.usePlugin(bundle.pluginPath());
    const auto result = session.run({call(8, "x"), call(1, "", "7391"), call(7), call(27, "CPS_ID_CARD", "{}")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The host's first call (-1) ran the failed start-up; the next one goes on without the card library, and
    // each card command says it does not load.
    EXPECT_EQ(result.answer(0), "");
    EXPECT_EQ(result.answer(2), errorText("Impossible de charger la cryptolib.", -1));
    EXPECT_EQ(compact(result.json(3)), sessionError("Impossible de charger la cryptolib."));
    // The second start-up emptied the log: what remains starts with it, and the host's call is not there.
    const auto messages = session.log();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "INFO : Chemin log : " + session.profile().logPath().string());
    EXPECT_EQ(count(messages, "DEBUG: PluginMain selector : -1"), 0u);
    const auto crypto = std::find(messages.begin(), messages.end(), "INFO : Initialisation de la cryptolib.");
    ASSERT_NE(crypto, messages.end());
    const auto said = std::find_if(crypto + 1, messages.end(),
                                   [](const std::string& m) { return !m.starts_with("INFO : Chargement"); });
    ASSERT_NE(said, messages.end());
    EXPECT_EQ(*said, "ERROR: Initialisation de la cryptolib impossible : Impossible de charger la cryptolib.");
    EXPECT_EQ(count(messages, "INFO : Initialisation de la cryptolib."), 1u);
    EXPECT_EQ(count(messages, "ERROR: Message : Impossible de charger la cryptolib."), 2u) << "command 7 only";
}

// A whole session that stores, uses, mistypes and re-enters the code: the card's PIN appears in no log
// line and no answer. Slot identifiers are random numbers, so the slot's own lines are set aside.
TEST_F(Card, TheCodeNeverShowsInTheLogOrAnAnswer)
{
    ASSERT_EQ(pin(), "7391");
    const std::string privateObjects = call(27, "CPS_INFO_PRIVEE", R"({"private": true})");
    const auto result = run({storePin(), call(6), call(7), privateObjects, call(1, "", wrongPin()), call(6),
                             privateObjects, call(7), storePin(), call(6), privateObjects, call(1, "", "73a1"),
                             call(7), storePin(), call(-2)});
    EXPECT_EQ(result.answer(9), "0");
    EXPECT_EQ(result.json(10)["status"], "ok");
    for (const auto& answer : result.answers)
        EXPECT_FALSE(containsWord(answer.value_or(""), pin())) << answer.value_or("");

    const std::regex slotText(R"(\(\d+\) SoftHSM slot ID 0x[0-9a-f]+)");
    const auto messages = log();
    ASSERT_GT(messages.size(), 50u);
    for (const auto& message : messages)
        EXPECT_FALSE(containsWord(std::regex_replace(message, slotText, ""), pin())) << message;
}

} // namespace

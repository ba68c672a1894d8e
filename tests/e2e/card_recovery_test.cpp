// The CPS card's token goes away in the middle of a host session and comes back, on tokens no one here
// wrote: SoftHSM2's token folder deleted and made again, tpm2-pkcs11's TPM stopped and started again,
// opencryptoki's slot daemon killed and started again. The next command after the token is back (or after
// command 3) signs with the code stored before, in the same host process. The script's shell steps change
// the token between two calls; the variables they use name its files and ports.

#include "tests/support/case_names.h"
#include "tests/support/host_session.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

using testing_support::PrintTo;

using namespace testing_support;

struct RecoveryCase {
    const char* name;
    std::vector<std::string> lines;    // after the code is stored and a first assertion signed
    std::vector<std::string> outcomes; // of those lines: "signed", "exit 0" or the answer
};

class Recovery : public ::testing::WithParamInterface<RecoveryCase> {
protected:
    // Runs the case on the card copy: the code stored, one assertion signed, then the case's lines.
    void runOn(const CardCopy& card, HostSession& session) const
    {
        session.useCard(card);
        std::vector<std::string> lines{call(1, "", card.card().pin()), call(10, "")};
        lines.insert(lines.end(), GetParam().lines.begin(), GetParam().lines.end());
        const auto result = session.run(lines);
        std::vector<std::string> outcomes;
        for (size_t i = 1; i < lines.size(); ++i)
            outcomes.push_back(assertionOutcome(result.answer(i)));
        std::vector<std::string> expected{"signed"};
        expected.insert(expected.end(), GetParam().outcomes.begin(), GetParam().outcomes.end());
        EXPECT_EQ(outcomes, expected);
        // The code was typed once and never refused.
        EXPECT_EQ(count(session.log(), "ERROR: Message : Le code CPS n'est pas entré ou a expiré."), 0u);
    }
};

const std::string kSign = call(10, "");
const std::string kClose = call(3);

// ---- SoftHSM2 reads its tokens when initialised: a token folder made again is seen once the library is
// initialised again, which the plug-in does by itself after the token answered that it is gone.

class SoftHsmRecovery : public Recovery, public ::testing::Test {};

const std::string kDeleteToken = shellStep(R"(rm -rf "$TOKENS"/*)");
const std::string kMakeTokenAgain = shellStep(R"(cp -r "$CARD_TOKENS"/. "$TOKENS"/)");
const std::string kNoCard = errorText("Ressource lecteur inexistante ou innacessible.", 0);

TEST_P(SoftHsmRecovery, TheNextCommandSigns)
{
    const CardCopy card(Token::softhsm2);
    HostSession session;
    session.setEnv("TOKENS", (card.folder() / "tokens").string());
    session.setEnv("CARD_TOKENS", (card.card().folder / "tokens").string());
    runOn(card, session);
    const auto messages = session.log();
    EXPECT_EQ(count(messages, "WARN : La carte CPS ou sa connexion a disparu (C_GetTokenInfo a répondu 0x5) : la "
                              "cryptolib est réinitialisée."),
              1u);
}

INSTANTIATE_TEST_SUITE_P(TokenFolder, SoftHsmRecovery,
                         ::testing::Values(RecoveryCase{"deleted_then_made_again",
                                                        {kDeleteToken, kSign, kMakeTokenAgain, kSign, kSign},
                                                        {"exit 0", kNoCard, "exit 0", "signed", "signed"}},
                                           RecoveryCase{"made_again_then_command_3",
                                                        {kDeleteToken, kSign, kMakeTokenAgain, kClose, kSign},
                                                        {"exit 0", kNoCard, "exit 0", "{}", "signed"}}),
                         caseName);

// ---- tpm2-pkcs11 talks to its TPM over TCP: a TPM stopped and started again (its control channel, then
// TPM2_Startup as a platform does) leaves the library's objects in the TPM gone. The first TPM call that
// fails starts the library again before the next command.

const std::string kStopTpm = shellStep(R"(swtpm_ioctl --tcp 127.0.0.1:"$TPM_CONTROL" --stop)");
const std::string kStartTpm = shellStep(R"(swtpm_ioctl --tcp 127.0.0.1:"$TPM_CONTROL" -i && )"
                                        R"(tpm2_startup --clear -T swtpm:host=127.0.0.1,port="$TPM_PORT")");
const std::string kTpmFailure = errorText("Cryptolib : Erreur non spécifié.", 5);

class TpmRecovery : public Recovery, public ::testing::Test {};

TEST_P(TpmRecovery, TheNextCommandSigns)
{
    const CardCopy card(Token::tpm2);
    HostSession session;
    session.setEnv("TPM_PORT", std::to_string(card.tpmPort()));
    session.setEnv("TPM_CONTROL", std::to_string(card.tpmPort() + 1));
    runOn(card, session);
}

INSTANTIATE_TEST_SUITE_P(
    Tpm, TpmRecovery,
    ::testing::Values(RecoveryCase{"stopped_during_a_command",
                                   {kStopTpm, kSign, kStartTpm, kSign, kSign},
                                   {"exit 0", kTpmFailure, "exit 0", "signed", "signed"}},
                      // Between two commands: tpm2-pkcs11 cannot tell before its next TPM call fails.
                      RecoveryCase{"restarted_between_two_commands",
                                   {kStopTpm, kStartTpm, kSign, kSign},
                                   {"exit 0", "exit 0", kTpmFailure, "signed"}},
                      RecoveryCase{"restarted_then_command_3",
                                   {kStopTpm, kStartTpm, kClose, kSign},
                                   {"exit 0", "exit 0", "{}", "signed"}}),
    caseName);

// tpm2-pkcs11 answers CKR_PIN_LOCKED without setting its PIN flags once the TPM locks itself out (here
// after one wrong code): the right code then hears that the card is blocked, not an unspecified error.
TEST(TpmLockout, TheRightCodeHearsThatTheCardIsBlocked)
{
    const CardCopy card(Token::tpm2);
    HostSession session;
    session.useCard(card);
    session.setEnv("TPM_PORT", std::to_string(card.tpmPort()));
    const std::string blocked = errorText("Le code CPS est invalide, la carte est bloquée", 164);
    const auto result = session.run({shellStep("tpm2_dictionarylockout --setup-parameters --max-tries=1 "
                                               R"(-T swtpm:host=127.0.0.1,port="$TPM_PORT")"),
                                     call(1, "", "1234"), call(6), call(1, "", card.card().pin()), call(6)});
    EXPECT_EQ(result.answer(0), "exit 0");
    EXPECT_EQ(result.answer(2), blocked);
    EXPECT_EQ(result.answer(4), blocked);
}

// ---- opencryptoki's slot daemon, restarted as a service manager does when it will not stop while
// programs use it (killed, its files left behind, started again). The library talks to it when initialised.

const std::string kKillDaemon = shellStep("kill -9 $(cat /run/pkcsslotd.pid) && rm -f /run/pkcsslotd.socket");
const std::string kStartDaemon = shellStep("pkcsslotd");

class SlotDaemonRecovery : public Recovery, public ::testing::Test {};

TEST_P(SlotDaemonRecovery, TheNextCommandSigns)
{
    const CardCopy card(Token::opencryptoki);
    HostSession session;
    runOn(card, session);
    // The daemon the script started runs in the copy's namespace; it goes with the copy.
    std::ifstream pid(card.folder() / "run" / "pkcsslotd.pid");
    int started = 0;
    if (pid >> started && started > 0)
        ::kill(started, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Daemon, SlotDaemonRecovery,
    ::testing::Values(RecoveryCase{"restarted",
                                   {kKillDaemon, kStartDaemon, kSign, kClose, kSign},
                                   {"exit 0", "exit 0", "signed", "{}", "signed"}},
                      // Command 3 while the daemon is away: the library cannot start again until it is back.
                      RecoveryCase{"away_at_command_3",
                                   {kKillDaemon, kClose, kSign, kStartDaemon, kSign},
                                   {"exit 0", "{}", errorText("Erreur d'initialisation de la cryptolib.", 6), "exit 0",
                                    "signed"}}),
    caseName);

} // namespace

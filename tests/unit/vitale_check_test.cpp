/*
 * Tests how checkVitale turns a reader return code and a card state into success or a
 * PluginException. Codes 1 to 0x8FFF are reported as GALSS, 0x9001 to 0x9FFF as PCSC, and 0xA000
 * to 0xAFFF as Mica, with the code in lower-case hex. 0, 0x9000, 0xB000 and 0xFFFF pass on to the
 * state. States 0, 1 and 4 pass; 2 means another card, 3 an absent card and 255 an unknown card.
 * The code is judged first, so 0xA00E with state 3 still reports Mica.
 */
#include "core/plugin_exception.h"
#include "mica/vitale_check.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using testing_support::caseName;

struct CheckCase {
    const char* name;
    std::uint16_t code;
    unsigned char state;
    std::optional<std::string> message; // none: the expected card is present
    // Expected exception code: the return code for a code error, the state for a card error.
    std::int32_t exceptionCode;
};

class VitaleOutcome : public ::testing::TestWithParam<CheckCase> {};

TEST_P(VitaleOutcome, FromCodeThenState)
{
    const CheckCase& c = GetParam();
    try {
        mica::checkVitale(c.code, c.state);
        // gtest builds the message only when the check fails, which here means the row has a
        // message, so the dereference never sees nullopt.
        EXPECT_FALSE(c.message) << "expected " << *c.message;
    } catch (const PluginException& e) {
        // ASSERT returns before *c.message is read when the row expected no exception.
        ASSERT_TRUE(c.message) << "unexpected " << e.what();
        EXPECT_EQ(e.message(), *c.message);
        EXPECT_EQ(e.code(), c.exceptionCode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, VitaleOutcome,
    ::testing::Values(CheckCase{"code_0", 0, 0, std::nullopt, 0},
                      CheckCase{"code_1", 1, 0, "Erreur PCSC: GALSS (0x1)", 1},
                      CheckCase{"code_1f", 0x1F, 0, "Erreur PCSC: GALSS (0x1f)", 0x1F},
                      CheckCase{"code_8fff", 0x8FFF, 0, "Erreur PCSC: GALSS (0x8fff)", 0x8FFF},
                      CheckCase{"code_9000", 0x9000, 0, std::nullopt, 0},
                      CheckCase{"code_9001", 0x9001, 0, "Erreur PCSC: PCSC (0x9001)", 0x9001},
                      CheckCase{"code_9fff", 0x9FFF, 0, "Erreur PCSC: PCSC (0x9fff)", 0x9FFF},
                      CheckCase{"code_a000", 0xA000, 0, "Erreur PCSC: Mica (0xa000)", 0xA000},
                      CheckCase{"code_a00e", 0xA00E, 3, "Erreur PCSC: Mica (0xa00e)", 0xA00E},
                      CheckCase{"code_afff", 0xAFFF, 0, "Erreur PCSC: Mica (0xafff)", 0xAFFF},
                      CheckCase{"code_b000", 0xB000, 0, std::nullopt, 0},
                      CheckCase{"code_ffff_state_0", 0xFFFF, 0, std::nullopt, 0},
                      CheckCase{"code_ffff_state_3", 0xFFFF, 3, "Carte Vitale absente", 3},
                      CheckCase{"state_1", 0, 1, std::nullopt, 0},
                      CheckCase{"state_2", 0, 2, "Carte Vitale présente différente de l'entrée", 2},
                      CheckCase{"state_3", 0x9000, 3, "Carte Vitale absente", 3},
                      CheckCase{"state_4", 0, 4, std::nullopt, 0},
                      CheckCase{"state_255", 0, 255, "Carte Vitale inconnue", 255}),
    caseName);

} // namespace

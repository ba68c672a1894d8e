/*
 * Checks crypto::checkReturnValue on PKCS #11 return values. Only the low sixteen bits count, and
 * a zero there returns normally. Anything else throws crypto::Exception whose message comes from a
 * fixed table and whose code is those sixteen bits. A generic message covers values the table has
 * no row for.
 */
#include "crypto/exception.h"
#include "crypto/return_values.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

namespace {

using testing_support::caseName;

using testing_support::PrintTo;

struct ReturnValueCase {
    const char* name;
    crypto::pkcs11::CK_RV rv;
    const char* message;
    std::int32_t code;
};

class ReturnValues : public ::testing::TestWithParam<ReturnValueCase> {};

TEST_P(ReturnValues, RaiseTheirMessageWithTheLowSixteenBits)
{
    try {
        crypto::checkReturnValue(GetParam().rv);
        // FAIL() ends the test when nothing was thrown. An exception of another type escapes the
        // catch and fails the test too.
        FAIL() << "nothing raised";
    } catch (const crypto::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.code(), GetParam().code);
    }
}

// Codes are rv & 0xFFFF. 0x123400A0 gives 0xA0, so 160 and the PIN message, and 0x80000001 gives
// 1. 0xA4 shows that a nearby PIN value without a row falls to the generic message.
INSTANTIATE_TEST_SUITE_P(
    Table, ReturnValues,
    ::testing::Values(
        ReturnValueCase{"device_error", 0x30, "Une erreur est survenue lors de la connexion au lecteur CPS", 48},
        ReturnValueCase{"device_removed", 0x32, "Le périphérique de lecture CPS a été débranché", 50},
        ReturnValueCase{"pin_incorrect", 0xA0, "Code PIN incorrect.", 160},
        ReturnValueCase{"pin_expired", 0xA3, "Code PIN expiré.", 163},
        ReturnValueCase{"session_closed", 0xB0, "La session CPS est fermée", 176},
        ReturnValueCase{"session_handle_invalid", 0xB3, "La session CPS est invalide", 179},
        ReturnValueCase{"token_not_present", 0xE0,
                        "Aucune carte CPS présente, merci de réintroduire votre carte CPS dans le lecteur.", 224},
        ReturnValueCase{"token_not_recognized", 0xE1, "La carte professionnelle n'est pas reconnue.", 225},
        ReturnValueCase{"token_write_protected", 0xE2, "La carte professionnelle est protégée en écriture.", 226},
        ReturnValueCase{"other", 0x05, "Cryptolib : Erreur non spécifié.", 5},
        ReturnValueCase{"pin_locked_has_no_message_of_its_own", 0xA4, "Cryptolib : Erreur non spécifié.", 164},
        ReturnValueCase{"high_bits_ignored", 0x123400A0, "Code PIN incorrect.", 160},
        ReturnValueCase{"vendor_defined", 0x80000001, "Cryptolib : Erreur non spécifié.", 1}),
    caseName);

TEST(ReturnValueSuccess, IsEveryValueWhoseLowSixteenBitsAreZero)
{
    // Zero and values with only high bits set, up to 0xFFFF0000, count as success. 0x80000000 is
    // where PKCS #11 starts its vendor-defined values.
    for (crypto::pkcs11::CK_RV rv : {0x0UL, 0x10000UL, 0x80000000UL, 0xFFFF0000UL})
        EXPECT_NO_THROW(crypto::checkReturnValue(rv)) << rv;
}

} // namespace

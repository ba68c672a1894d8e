/*
 * Pins utils::parseInt to the behaviour of std::stoi. Accepted texts give the value stoi would.
 * Rejected texts throw the standard exception types with fixed messages, one for text that holds
 * no number and one for a number outside int.
 */
#include "utils/number.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ParseCase {
    const char* text;
    int value;
};

class ParseInt : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInt, ReadsLikeTheStandardConversion)
{
    EXPECT_EQ(utils::parseInt(GetParam().text), GetParam().value);
}

// Leading spaces and a plus sign are accepted, and digits followed by other characters give the
// value of the digits ("30s" is 30). INT_MAX itself still fits.
INSTANTIATE_TEST_SUITE_P(Cases, ParseInt,
                         ::testing::Values(ParseCase{"10", 10}, ParseCase{"-3", -3}, ParseCase{"  30", 30},
                                           ParseCase{"+7", 7}, ParseCase{"30s", 30},
                                           ParseCase{"2147483647", 2147483647}));

TEST(ParseInt, NotANumberHasItsOwnMessage)
{
    // FAIL() returns from the test, so the first text that parses ends the loop. An exception of
    // another type is not caught here and fails the test as well.
    for (const char* text : {"abc", "", " ", "-"}) {
        try {
            utils::parseInt(text);
            FAIL() << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stoi argument") << text;
        }
    }
}

TEST(ParseInt, OutOfRangeHasItsOwnMessage)
{
    // One past each end of int, and a value beyond even 64 bits.
    for (const char* text : {"2147483648", "-2147483649", "99999999999999999999"}) {
        try {
            utils::parseInt(text);
            FAIL() << text;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoi argument out of range") << text;
        }
    }
}

} // namespace

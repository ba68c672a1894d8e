// The leak check of the tests: a code found as a word is a leak, the same digits inside a Base64 text or an
// identifier are not.

#include "tests/support/texts.h"

#include <gtest/gtest.h>

namespace {

struct WordCase {
    const char* text;
    bool found;
};

class ContainsWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(ContainsWord, FindsTheCodeOnlyAsAWord)
{
    EXPECT_EQ(testing_support::containsWord(GetParam().text, "7391"), GetParam().found) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ContainsWord,
                         ::testing::Values(WordCase{"7391", true}, WordCase{"Code : 7391\n", true},
                                           WordCase{R"({"code":"7391"})", true}, WordCase{"<Pin>7391</Pin>", true},
                                           WordCase{"code=7391", true}, WordCase{"a 17391 b", false},
                                           WordCase{"MIIB7391aB+", false}, WordCase{"c0ffee00-7391-4abc", false},
                                           WordCase{"ab/7391=", false}, WordCase{"nothing here", false}));

} // namespace

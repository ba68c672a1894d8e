// The expected-file runner of the tests: what it masks, how masked values stay told apart, and how it
// shows a difference.

#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

class StandardMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(StandardMasks, HideWhatChangesFromRunToRun)
{
    EXPECT_EQ(masked(GetParam().text, standardMasks({contentOf("DigestValue")})), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardMasks,
    ::testing::Values(
        MaskCase{"uuid_with_its_underscore", R"(ID="_3f2504e0-4f89-41d3-9a0c-0305e82c3301")", R"(ID="_{uuid-1}")"},
        MaskCase{"uuid_in_capitals", "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "{uuid-1}"},
        MaskCase{"one_uuid_twice_then_another",
                 "3f2504e0-4f89-41d3-9a0c-0305e82c3301 #_3f2504e0-4f89-41d3-9a0c-0305e82c3301 "
                 "00000000-0000-4000-8000-000000000000",
                 "{uuid-1} #_{uuid-1} {uuid-2}"},
        MaskCase{"time_to_the_second", "at 2024-03-01T09:05:07Z.", "at {time-1}."},
        MaskCase{"time_with_fraction", "2024-03-01T09:05:07.123Z 2024-03-01T09:05:07Z", "{time-1} {time-2}"},
        MaskCase{"local_time_kept", "2024-03-01T09:05:07+01:00", "2024-03-01T09:05:07+01:00"},
        MaskCase{"element_content", "<DigestValue>ab+/=</DigestValue><DigestValue></DigestValue>",
                 "<DigestValue>{DigestValue-1}</DigestValue><DigestValue>{DigestValue-2}</DigestValue>"}),
    caseName);

TEST(ExpectedFile, AReferenceToAnotherIdentifierStillDiffers)
{
    const std::string expected =
        R"(ID="_3f2504e0-4f89-41d3-9a0c-0305e82c3301" URI="#_3f2504e0-4f89-41d3-9a0c-0305e82c3301")";
    const std::string actual =
        R"(ID="_11111111-2222-4333-8444-555555555555" URI="#_66666666-2222-4333-8444-555555555555")";
    EXPECT_NE(masked(expected, standardMasks()), masked(actual, standardMasks()));
}

TEST(ExpectedFile, DifferenceNamesLineAndColumn)
{
    EXPECT_EQ(firstDifference("a\nb", "a\nb"), "");
    const std::string shown = firstDifference("ligne 1\n\tbcd", "ligne 1\n\tbXd");
    EXPECT_NE(shown.find("line 2, column 3 (byte 10;"), std::string::npos) << shown;
    EXPECT_NE(shown.find("expected: ligne 1\\n\\tbcd\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  actual: ligne 1\\n\\tbXd\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n" + std::string(12 + 12, ' ') + "^"), std::string::npos) << shown;
}

TEST(ExpectedFile, MissingEndIsShown)
{
    const std::string shown = firstDifference("abc\n", "abc");
    EXPECT_NE(shown.find("line 1, column 4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("actual: abc(end of text)"), std::string::npos) << shown;
}

TEST(ExpectedFile, MissingFileFailsAndSaysHowToWriteIt)
{
    if (std::getenv("KAVO_UPDATE_EXPECTED"))
        GTEST_SKIP() << "would write the file";
    const auto result = matchesExpectedFile("text", "no_such_expected_file.txt");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("KAVO_UPDATE_EXPECTED=1"), std::string::npos) << result.message();
}

} // namespace

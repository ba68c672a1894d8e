// The expected-file runner of the tests: what it masks, how masked values stay told apart, and how it
// shows a difference.

#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace testing_support;

using testing_support::PrintTo;

// One masking row: the raw text and what it must become once masked.
struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

class StandardMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(StandardMasks, HideWhatChangesFromRunToRun)
{
    // The DigestValue element's content is masked on top of the standard masks.
    EXPECT_EQ(masked(GetParam().text, standardMasks({contentOf("DigestValue")})), GetParam().masked);
}

// Values of a kind are numbered by first appearance: the same UUID twice keeps uuid-1, a different
// one gets uuid-2. Only times ending in Z are masked, so the +01:00 time is kept. Even empty
// DigestValue content gets a number.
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

// In expected the two identifiers are equal, so both become uuid-1. In actual they differ, so the
// URI's becomes uuid-2 and the masked texts still differ: masking keeps which values equal each
// other.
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
    // Both texts are shown with newline and tab escaped, and the labels are padded to the same
    // width so the lines align.
    EXPECT_NE(shown.find("expected: ligne 1\\n\\tbcd\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  actual: ligne 1\\n\\tbXd\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n" + std::string(12 + 12, ' ') + "^"), std::string::npos) << shown;
}

TEST(ExpectedFile, MissingEndIsShown)
{
    // Actual stops where expected still has its newline: column 4 is just past "abc", and the end
    // of the actual text is shown explicitly.
    const std::string shown = firstDifference("abc\n", "abc");
    EXPECT_NE(shown.find("line 1, column 4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("actual: abc(end of text)"), std::string::npos) << shown;
}

// The mode is the case's, whatever KAVO_UPDATE_EXPECTED says in the test's environment.
struct ModeCase {
    const char* name;
    ExpectedFileMode mode;
    std::optional<std::string> stored; // the expected file before the comparison; none: no file
    bool passes;
    // The file's content after the run; none: still no file.
    std::optional<std::string> storedAfter;
    const char* says; // in the failure's message
};

class ExpectedFileModes : public ::testing::TestWithParam<ModeCase> {
protected:
    // A fresh directory per test, so the expected file exists only when the row stores one.
    TempDir dir_{"kavo-expected"};
};

// kOld and kActual differ only in the UUID, so they match once masked; kOther also differs in the
// text.
const std::string kOld = R"(<a ID="_3f2504e0-4f89-41d3-9a0c-0305e82c3301">text</a>)";
const std::string kActual = R"(<a ID="_11111111-2222-4333-8444-555555555555">text</a>)";
const std::string kOther = R"(<a ID="_11111111-2222-4333-8444-555555555555">other</a>)";

TEST_P(ExpectedFileModes, PassOnlyWhenTheFileAlreadyHeldTheText)
{
    const ModeCase& c = GetParam();
    const auto path = dir_.path() / "expected.xml";
    if (c.stored)
        writeFile(path, *c.stored);
    // The row's mode is passed explicitly, so the environment cannot change the outcome.
    const auto result = matchesFile(kActual, path, standardMasks(), c.mode);
    EXPECT_EQ(static_cast<bool>(result), c.passes) << result.message();
    // An empty says is found in any message, so the passing rows check only the result and the
    // file.
    EXPECT_NE(std::string(result.message()).find(c.says), std::string::npos) << result.message();
    // Compares what is on disk after the run, none when no file was written.
    EXPECT_EQ(std::filesystem::exists(path) ? std::optional(readFile(path)) : std::nullopt, c.storedAfter);
}

// In update mode a masked match leaves kOld on disk; only a missing or different file is rewritten
// with kActual.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectedFileModes,
    ::testing::Values(
        ModeCase{"compare_missing", ExpectedFileMode::Compare, std::nullopt, false, std::nullopt,
                 "KAVO_UPDATE_EXPECTED=1"},
        ModeCase{"compare_different", ExpectedFileMode::Compare, kOther, false, kOther, "line 1, column"},
        ModeCase{"compare_same_once_masked", ExpectedFileMode::Compare, kOld, true, kOld, ""},
        // Update mode writes, and still fails: a suite run in it cannot pass by rewriting what it checks.
        ModeCase{"update_missing", ExpectedFileMode::Update, std::nullopt, false, kActual, "wrote "},
        ModeCase{"update_different", ExpectedFileMode::Update, kOther, false, kActual, "run the test again"},
        ModeCase{"update_same_once_masked_keeps_the_file", ExpectedFileMode::Update, kOld, true, kOld, ""}),
    caseName);

} // namespace

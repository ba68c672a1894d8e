#pragma once
// Compares a text with an expected file under tests/data/, after masking in both what changes from run
// to run. A masked value reads "{NAME-N}", N counting the distinct values of that mask in order of first
// appearance: two places holding one identifier must still hold one identifier.
// KAVO_UPDATE_EXPECTED=1 writes the actual text as the new expected file where it differs, and the
// comparison still fails for that file: a run in update mode never passes by rewriting what it checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace testing_support {

// A pattern whose matches change from run to run. With a group, only the group's text is masked, e.g.
// "<DigestValue>([^<]*)</DigestValue>" keeps the element and masks its content.
struct Mask {
    std::string name;
    std::regex pattern;
};

// UUIDs ("uuid", with or without a leading "_", which stays) and ISO-8601 UTC times ("time",
// "2024-03-01T09:05:07Z", with or without fractional seconds), then the extra masks.
std::vector<Mask> standardMasks(const std::vector<Mask>& extra = {});
// The masks of an element's text content, e.g. contentOf("DigestValue").
Mask contentOf(const std::string& element);

std::string masked(const std::string& text, const std::vector<Mask>& masks);

std::filesystem::path testDataPath(const std::string& name);

// Passes when the masked texts are equal; the failure shows the first differing line and column.
// Without masks the comparison is byte for byte. In the mode KAVO_UPDATE_EXPECTED=1 asks for.
::testing::AssertionResult matchesExpectedFile(const std::string& actual, const std::string& name,
                                               const std::vector<Mask>& masks = standardMasks());

enum class ExpectedFileMode {
    Compare,
    Update, // a file that differs (or is missing) is written from the actual text, and the comparison fails
};

// The same for a file anywhere, in the mode given.
::testing::AssertionResult matchesFile(const std::string& actual, const std::filesystem::path& path,
                                       const std::vector<Mask>& masks, ExpectedFileMode mode);

// Where two texts first differ: line and column (from 1) and an excerpt of both around that place;
// empty when they are equal.
std::string firstDifference(const std::string& expected, const std::string& actual);

} // namespace testing_support

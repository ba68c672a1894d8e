/*
 * Masks run-to-run values and compares texts with expected files. masked() applies each mask in
 * turn through maskedBy(). firstDifference() finds and excerpts the first mismatch with around()
 * and visible(). matchesFile() joins them, and matchesExpectedFile() calls it with the mode that
 * modeOfTheRun() reads from the environment.
 */
#include "tests/support/expected_file.h"

#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace testing_support {

namespace {

constexpr const char* kUpdateVariable = "KAVO_UPDATE_EXPECTED";
constexpr size_t kExcerptBefore = 30;
constexpr size_t kExcerptAfter = 50;

ExpectedFileMode modeOfTheRun()
{
    const char* value = std::getenv(kUpdateVariable);
    // Only the exact value "1" selects update mode; unset or any other value compares.
    return value && std::string(value) == "1" ? ExpectedFileMode::Update : ExpectedFileMode::Compare;
}

// Masks the matches of one mask, numbering its distinct values.
std::string maskedBy(const std::string& text, const Mask& mask)
{
    // Local to the call, so the expected and the actual text are numbered independently and agree
    // only when their values first appear in the same order.
    std::map<std::string, size_t> numbers;
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), mask.pattern), end; match != end; ++match) {
        // When a first group took part in the match, only that group is replaced, so the text
        // around it, such as an element's tags, is kept.
        const size_t group = match->size() > 1 && (*match)[1].matched ? 1 : 0;
        const auto& value = (*match)[group];
        out.append(last, value.first);
        // A value already seen keeps its number and a new one takes the next: matches "a", "b",
        // "a" of a mask named x become {x-1}, {x-2}, {x-1}.
        const auto number = numbers.try_emplace(value.str(), numbers.size() + 1).first->second;
        out += "{" + mask.name + "-" + std::to_string(number) + "}";
        last = value.second;
    }
    out.append(last, text.cend());
    return out;
}

// Control characters spelled out, so that the caret under an excerpt stays in place.
std::string visible(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The text around `offset`: what comes before it and what follows from it.
std::pair<std::string, std::string> around(const std::string& text, size_t offset)
{
    // E.g. offset 100 shows "..." then bytes 70 to 99, and bytes 100 to 149 with "..." appended
    // when more follows; near the start no leading ellipsis is added.
    const size_t from = offset > kExcerptBefore ? offset - kExcerptBefore : 0;
    const std::string before = (from > 0 ? "..." : "") + visible(text.substr(from, offset - from));
    std::string after = offset < text.size() ? visible(text.substr(offset, kExcerptAfter)) : "(end of text)";
    if (offset + kExcerptAfter < text.size())
        after += "...";
    return {before, after};
}

} // namespace

std::vector<Mask> standardMasks(const std::vector<Mask>& extra)
{
    std::vector<Mask> masks{
        {"uuid", std::regex("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")},
        {"time", std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?Z)")},
    };
    masks.insert(masks.end(), extra.begin(), extra.end());
    return masks;
}

Mask contentOf(const std::string& element)
{
    return {element, std::regex("<" + element + R"((?:\s[^>]*)?>([^<]*)</)" + element + ">")};
}

std::string masked(const std::string& text, const std::vector<Mask>& masks)
{
    std::string out = text;
    for (const auto& mask : masks)
        out = maskedBy(out, mask);
    return out;
}

std::filesystem::path testDataPath(const std::string& name)
{
    return std::filesystem::path(KAVO_TEST_SOURCE_DIR) / "tests" / "data" / name;
}

std::string firstDifference(const std::string& expected, const std::string& actual)
{
    const size_t offset = static_cast<size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin());
    if (offset == expected.size() && offset == actual.size())
        return {};
    // When no newline precedes the offset, rfind returns npos and adding 1 wraps it to 0, the
    // start of the text.
    const size_t lineStart = offset == 0 ? 0 : expected.rfind('\n', offset - 1) + 1;
    // Line and column are counted in the expected text.
    const size_t line = 1 + static_cast<size_t>(std::count(expected.begin(), expected.begin() + offset, '\n'));
    const auto [before, expectedAfter] = around(expected, offset);
    const std::string actualAfter = around(actual, offset).second;
    // The caret is indented by the 12-character label width plus the excerpt before the offset,
    // which both lines share, so it lands under the first differing character.
    return "first difference at line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1) +
           " (byte " + std::to_string(offset) + "; expected " + std::to_string(expected.size()) + " bytes, actual " +
           std::to_string(actual.size()) + ")\n  expected: " + before + expectedAfter + "\n    actual: " + before +
           actualAfter + "\n            " + std::string(before.size(), ' ') + "^\n";
}

::testing::AssertionResult matchesExpectedFile(const std::string& actual, const std::string& name,
                                               const std::vector<Mask>& masks)
{
    return matchesFile(actual, testDataPath(name), masks, modeOfTheRun());
}

::testing::AssertionResult matchesFile(const std::string& actual, const std::filesystem::path& path,
                                       const std::vector<Mask>& masks, ExpectedFileMode mode)
{
    const bool exists = std::filesystem::exists(path);
    // A missing file is not read; the empty difference then means nothing, and exists decides the
    // outcome.
    const std::string difference =
        exists ? firstDifference(masked(readFile(path), masks), masked(actual, masks)) : std::string();
    if (exists && difference.empty())
        return ::testing::AssertionSuccess();
    if (mode == ExpectedFileMode::Update) {
        // The unmasked actual text is written, so the file keeps real values and the masks act on
        // it at the next comparison.
        writeFile(path, actual);
        return ::testing::AssertionFailure()
               << "wrote " << path.string() << " from the actual text (" << kUpdateVariable
               << "=1): read its diff, then run the test again without " << kUpdateVariable;
    }
    if (!exists)
        return ::testing::AssertionFailure()
               << path.string() << " does not exist; " << kUpdateVariable << "=1 writes it from the actual text:\n"
               << actual;
    return ::testing::AssertionFailure() << "the text differs from " << path.string()
                                         << " (both masked): " << difference << "With " << kUpdateVariable
                                         << "=1 the actual text becomes the expected file.";
}

} // namespace testing_support

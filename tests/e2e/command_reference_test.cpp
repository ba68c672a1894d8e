// The README's command reference runs as written: every example block ("$ kavo-host --script - <<'SCRIPT'",
// the script lines, "SCRIPT", the answer lines) goes through the harness against the simulators and the test
// card, and every selector has one. "…" in an answer stands for any text; "$CARD" in a script line for the
// test card's folder.

#include "tests/support/card_sims.h"
#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/test_card.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <set>
#include <sstream>

namespace {

using namespace testing_support;

// Only a line equal to this, inside the command reference section, opens an example.
constexpr const char* kScriptStart = "$ kavo-host --script - <<'SCRIPT'";
// The pattern is split on this whole encoded string, and matches() steps past it by that length.
constexpr const char* kWildcard = "…";

// The readers of the examples: a Vitale card and a CPS card in their readers, one dictionary entry.
constexpr const char* kReaderScenario = R"({"readers": [
  {"name": "Lecteur Vitale", "type": 1, "card": {"kind": "vitale", "lecture": "<Vitale/>", "identification": "<Ident/>"}},
  {"name": "Lecteur CPS", "type": 2, "card": {"kind": "cps", "nom_patronyme": "TEST JEAN", "pin": "7391"}}],
 "dictionary": [{"number": 5, "text1": "A", "text2": "B", "label": "Libellé"}]})";

// One example block: where it opens, its script lines, and one expected answer for each line of
// output.
struct Example {
    int line = 0; // of the README, for the failure message
    std::vector<std::string> script;
    std::vector<std::string> answers;
};

// A "## " heading turns the section on only when it is the command reference, and the next such
// heading turns it off; "### " headings leave it as it is because their third character is not a
// space.
std::vector<Example> referenceExamples()
{
    std::istringstream readme(readFile(sourceDir() / "README.md"));
    std::vector<Example> examples;
    bool inReference = false;
    int number = 0;
    for (std::string line; std::getline(readme, line);) {
        ++number;
        if (line.starts_with("## "))
            inReference = line == "## Command reference";
        if (!inReference || line != kScriptStart)
            continue;
        Example example;
        example.line = number;
        // Script lines run up to SCRIPT and answers up to the closing fence, and neither
        // terminator is kept; ++number is never zero, so it only counts the lines read.
        while (std::getline(readme, line) && ++number && line != "SCRIPT")
            example.script.push_back(line);
        while (std::getline(readme, line) && ++number && line != "```")
            example.answers.push_back(line);
        examples.push_back(example);
    }
    return examples;
}

// The text matches the pattern, each "…" of which stands for any text.
bool matches(const std::string& text, const std::string& pattern)
{
    // Splits the pattern at each wildcard: "x…A…B…z" gives x, A, B, z, and a trailing wildcard
    // leaves an empty last piece.
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const auto at = pattern.find(kWildcard, start);
        pieces.push_back(pattern.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + std::string(kWildcard).size();
    }
    if (pieces.size() == 1)
        return text == pattern;
    // The first piece must be a prefix and the last a suffix, and the size check keeps them from
    // overlapping, so "ab" fails against "ab…ab".
    if (!text.starts_with(pieces.front()) || text.size() < pieces.front().size() + pieces.back().size() ||
        !text.ends_with(pieces.back()))
        return false;
    std::size_t at = pieces.front().size();
    const std::size_t end = text.size() - pieces.back().size();
    // Middle pieces are found in order, each leftmost and ending before the suffix. For "xBA"
    // against "x…A…B…", A is found at 2 and no B follows it, so the match fails.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = text.find(pieces[i], at);
        if (at == std::string::npos || at + pieces[i].size() > end)
            return false;
        at += pieces[i].size();
    }
    return true;
}

// The selector a script line calls.
int selectorOf(const std::string& line)
{
    // Anything but a non-empty JSON array gives 0, which lies outside the checked selectors 1 to
    // 31.
    Json::Value call;
    std::string errors;
    std::istringstream in(line);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &call, &errors) || !call.isArray() || call.empty())
        return 0;
    return call[0].asInt();
}

std::string withCard(std::string line)
{
    const std::string folder = testCard().folder.string();
    // The 5 is the length of "$CARD". The search resumes after the inserted folder, so a folder
    // containing "$CARD" is not expanded again.
    for (auto at = line.find("$CARD"); at != std::string::npos; at = line.find("$CARD", at + folder.size()))
        line.replace(at, 5, folder);
    return line;
}

TEST(CommandReferenceMatching, WildcardStandsForAnyText)
{
    EXPECT_TRUE(matches("abc", "abc"));
    EXPECT_FALSE(matches("abcd", "abc"));
    EXPECT_TRUE(matches("{\"a\":1,\"b\":2}", "{…\"b\":2}"));
    EXPECT_TRUE(matches("xAyBz", "x…A…B…z"));
    EXPECT_FALSE(matches("xBA", "x…A…B…"));
    EXPECT_FALSE(matches("ab", "ab…ab")) << "the prefix and the suffix may not overlap";
}

TEST(CommandReference, EverySelectorHasAnExample)
{
    std::set<int> documented;
    for (const auto& example : referenceExamples()) {
        ASSERT_FALSE(example.script.empty()) << "README line " << example.line;
        for (const auto& line : example.script)
            documented.insert(selectorOf(line));
    }
    // Each selector from 1 to 31 must be called by at least one script line.
    for (int selector = 1; selector <= 31; ++selector)
        EXPECT_TRUE(documented.count(selector)) << "no example calls " << selector;
}

TEST(CommandReference, ExamplesAnswerAsWritten)
{
    // The bundle, the simulators and the card copy are shared, and each example gets its own
    // HostSession below.
    InsurerBundle bundle(InsurerBundle::Chain::current, true);
    bundle.addLibrary(micaSimulator(), "libmica.so");
    CardSimulators sims;
    sims.readerScenario(kReaderScenario);
    const CardCopy card;
    const auto examples = referenceExamples();
    ASSERT_FALSE(examples.empty());
    for (const auto& example : examples) {
        HostSession session;
        session.usePlugin(bundle.pluginPath());
        session.useCard(card);
        // The PC/SC client's socket becomes a file in the profile. In ContactlessService the same
        // setting gives a service-not-available error.
        session.setEnv("PCSCLITE_CSOCK_NAME", (session.profile().path() / "no-pcscd.comm").string());
        std::vector<std::string> lines;
        for (const auto& line : example.script)
            lines.push_back(withCard(line));
        const HostResult result = session.run(lines, sims.options());
        std::istringstream out(result.out);
        std::vector<std::string> answers;
        for (std::string line; std::getline(out, line);)
            answers.push_back(line);
        // Asserting the count first keeps the loop below within both lists.
        ASSERT_EQ(answers.size(), example.answers.size()) << "README line " << example.line << "\n" << result.out;
        for (std::size_t i = 0; i < answers.size(); ++i)
            EXPECT_TRUE(matches(answers[i], example.answers[i]))
                << "README line " << example.line << "\nanswer:   " << answers[i]
                << "\nexpected: " << example.answers[i];
    }
}

} // namespace

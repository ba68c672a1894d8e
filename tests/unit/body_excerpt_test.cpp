// What the log and the dump files keep of a body: the whole of it up to the size, else its start, never
// half a character, and a note saying how much was left out.

#include "transport/body_excerpt.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

namespace {

using testing_support::caseName;

struct ExcerptCase {
    const char* name;
    std::string body;
    std::size_t limit;
    std::string excerpt;
};

class BodyExcerpt : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(BodyExcerpt, KeepsTheStartAndSaysWhatIsLeftOut)
{
    EXPECT_EQ(transport::bodyExcerpt(GetParam().body, GetParam().limit), GetParam().excerpt);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyExcerpt,
    ::testing::Values(ExcerptCase{"within", "<a/>", 4, "<a/>"},
                      ExcerptCase{"past", "<a>texte</a>", 3, "<a>\n[... 9 octets de plus non écrits, sur 12]"},
                      // "é" is two bytes: a cut between them steps back before it.
                      ExcerptCase{"inside_a_character", "<a>é</a>", 4, "<a>\n[... 6 octets de plus non écrits, sur 9]"},
                      // Bytes that are no UTF-8 are cut where the size says, after at most three steps.
                      ExcerptCase{"binary", std::string(8, '\x80'), 5,
                                  "\x80\x80\n[... 6 octets de plus non écrits, sur 8]"}),
    caseName);

} // namespace

// The employer's address of the ATMP request, cut into street, postcode and town as the insurer wants
// them; a text of another form gives no address.

#include "teleservice/employer_address.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testing_support::caseName;

// parts holds the expected street, postcode and town, or nullopt when the text must be refused.
struct AddressCase {
    const char* name;
    std::string text;
    std::optional<teleservice::EmployerAddress> parts;
};

using testing_support::PrintTo;

class EmployerAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(EmployerAddress, IsCutIntoItsParts)
{
    const auto parts = teleservice::parseEmployerAddress(GetParam().text);
    // Asserted first, so the field checks below never dereference an empty optional.
    ASSERT_EQ(parts.has_value(), GetParam().parts.has_value());
    if (parts) {
        EXPECT_EQ(parts->line, GetParam().parts->line);
        EXPECT_EQ(parts->postcode, GetParam().parts->postcode);
        EXPECT_EQ(parts->town, GetParam().parts->town);
    }
}

// 45 characters, longer than the 38 that each part is cut to.
const std::string kLong(45, 'x');
// The 38th character takes bytes 38 and 39: a cut after 38 bytes would split it.
const std::string kAccented = std::string(37, 'x') + "éé";

// The address splits at the first ", ". What follows must be a 4- or 5-digit postcode, one blank
// and a non-empty town. Four digits get a leading zero, so "6000" becomes "06000". A comma is
// allowed in the town but not before the postcode. A line break is accepted in the street and
// refused in the town. Street and town are each cut to 38 characters, not bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, EmployerAddress,
    ::testing::Values(
        AddressCase{"four_digits", "12 rue des Lilas, 6000 Nice", {{"12 rue des Lilas", "06000", "Nice"}}},
        AddressCase{"five_digits", "12 rue des Lilas, 75011 Paris 11e", {{"12 rue des Lilas", "75011", "Paris 11e"}}},
        AddressCase{"three_digits", "12 rue des Lilas, 600 Nice", std::nullopt},
        AddressCase{"six_digits", "12 rue des Lilas, 600000 Nice", std::nullopt},
        AddressCase{"no_comma", "12 rue des Lilas 6000 Nice", std::nullopt},
        AddressCase{"comma_without_blank", "12 rue des Lilas,6000 Nice", std::nullopt},
        AddressCase{"nothing_before_the_comma", ", 6000 Nice", std::nullopt},
        AddressCase{"second_comma_before_the_postcode", "Bat A, 12 rue des Lilas, 6000 Nice", std::nullopt},
        AddressCase{"no_town", "12 rue des Lilas, 6000 ", std::nullopt},
        AddressCase{"no_blank_after_the_postcode", "12 rue des Lilas, 6000Nice", std::nullopt},
        AddressCase{"line_break_in_the_town", "12 rue des Lilas, 6000 Nice\nCedex", std::nullopt},
        AddressCase{"line_break_in_the_street",
                    "Bat A\n12 rue des Lilas, 6000 Nice",
                    {{"Bat A\n12 rue des Lilas", "06000", "Nice"}}},
        AddressCase{"comma_in_the_town",
                    "12 rue des Lilas, 6000 Nice, France",
                    {{"12 rue des Lilas", "06000", "Nice, France"}}},
        AddressCase{"long_parts_cut_to_38",
                    kLong + ", 75011 " + kLong,
                    {{std::string(38, 'x'), "75011", std::string(38, 'x')}}},
        AddressCase{
            "cut_between_characters", "1 rue, 42000 " + kAccented, {{"1 rue", "42000", std::string(37, 'x') + "é"}}}),
    caseName);

// firstCharacters takes up to n UTF-8 characters: "éèà" cut to 2 keeps four bytes. A shorter text,
// or "", comes back whole.
TEST(FirstCharacters, CountsCharactersNotBytes)
{
    EXPECT_EQ(teleservice::firstCharacters("éèà", 2), "éè");
    EXPECT_EQ(teleservice::firstCharacters("ab", 38), "ab");
    EXPECT_EQ(teleservice::firstCharacters("", 3), "");
}

} // namespace

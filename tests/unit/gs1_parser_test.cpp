/*
 * Feeds GS1 element strings to GS1Parser and compares its JSON answer with the expected one, after
 * both have been rendered by compact. The table covers symbology identifiers at the start, group
 * separators, values cut at their maximum length or at the end of the input, leftovers reported as
 * "unparsed", two-digit years and failure answers. Each failure's error text must also be the
 * parser's lastError. Because a missing "error" reads as "", a successful parse must leave
 * lastError empty.
 */
#include "gs1/parser.h"

#include "tests/support/case_names.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testing_support::caseName;

using testing_support::compact;
using testing_support::parseJson;

constexpr const char* kGtin = "0103456789012345"; // AI 01 and its fourteen digits
// The ASCII group separator, which ends a variable-length value before the next AI.
const std::string kGs = "\x1D";

struct ParseCase {
    const char* name;
    std::string input;
    std::string expected; // the answer as JSON
};

using testing_support::PrintTo;

class GS1Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(GS1Parse, Answers)
{
    gs1::GS1Parser parser;
    const Json::Value answer = parser.parse(GetParam().input);
    EXPECT_EQ(compact(answer), compact(parseJson(GetParam().expected)));
    // The error answers keep their text as the last error.
    EXPECT_EQ(parser.lastError(), answer.get("error", "").asString());
}

// The expected item for kGtin: AI 01 followed by its fourteen digits, 03456789012345.
const std::string kGtinItem = R"j("01":{"name":"GTIN","value":"03456789012345"})j";

// Traces: with "lot_of_25_without_gs", AI 10 takes at most 20 characters, ABCDEFGHIJKLMNOPQRST, so
// "21" then starts AI 21 with XYZ. With "count_cut_at_8", AI 30 keeps 12345678 and leaves "9"
// unparsed. Year 49 maps to 2049 and year 50 to 1950. Only AIs 11, 15, 16 and 17 get a
// date_formatted, and a date too short to format is given as itself. Failure answers have no
// "raw".
INSTANTIATE_TEST_SUITE_P(
    Cases, GS1Parse,
    ::testing::Values(
        ParseCase{"d2_gtin_lot_expiry", "]d2" + std::string(kGtin) + kGs + "10ABC" + kGs + "17250131",
                  R"j({"raw":"]d20103456789012345\u001d10ABC\u001d17250131","success":true,"ais":{)j" + kGtinItem +
                      R"j(,"10":{"name":"Batch / Lot number","value":"ABC"},)j"
                      R"j("17":{"name":"Expiration date (YYMMDD)","value":"250131","date_formatted":"31/01/2025"}}})j"},
        ParseCase{"C1_identifier", "]C1" + std::string(kGtin),
                  R"j({"raw":"]C10103456789012345","success":true,"ais":{)j" + kGtinItem + "}}"},
        ParseCase{"Q3_identifier", "]Q3" + std::string(kGtin),
                  R"j({"raw":"]Q30103456789012345","success":true,"ais":{)j" + kGtinItem + "}}"},
        ParseCase{"e0_identifier", "]e0" + std::string(kGtin),
                  R"j({"raw":"]e00103456789012345","success":true,"ais":{)j" + kGtinItem + "}}"},
        ParseCase{
            "unknown_identifier_is_no_ai", "]X9" + std::string(kGtin),
            R"j({"success":false,"error":"No valid GS1 Application Identifiers found in: ]X90103456789012345"})j"},
        ParseCase{"leading_gs_dropped", kGs + "10ABC",
                  R"j({"raw":"\u001d10ABC","success":true,"ais":{"10":{"name":"Batch / Lot number","value":"ABC"}}})j"},
        ParseCase{"unknown_ai_after_gtin", std::string(kGtin) + "99XYZ",
                  R"j({"raw":"010345678901234599XYZ","success":true,"ais":{)j" + kGtinItem +
                      R"j(},"unparsed":"99XYZ"})j"},
        ParseCase{"unknown_ai_alone", "99XYZ",
                  R"j({"success":false,"error":"No valid GS1 Application Identifiers found in: 99XYZ"})j"},
        ParseCase{"one_character_left", std::string(kGtin) + "1",
                  R"j({"raw":"01034567890123451","success":true,"ais":{)j" + kGtinItem + R"j(},"unparsed":"1"})j"},
        // A lot cut at 20 characters: the next two are read as an AI, without a GS.
        ParseCase{"lot_of_25_without_gs", "10ABCDEFGHIJKLMNOPQRST21XYZ",
                  R"j({"raw":"10ABCDEFGHIJKLMNOPQRST21XYZ","success":true,"ais":{)j"
                  R"j("10":{"name":"Batch / Lot number","value":"ABCDEFGHIJKLMNOPQRST"},)j"
                  R"j("21":{"name":"Serial number","value":"XYZ"}}})j"},
        ParseCase{"count_cut_at_8", "30123456789",
                  R"j({"raw":"30123456789","success":true,"ais":{"30":{"name":"Variable count","value":"12345678"}},)j"
                  R"j("unparsed":"9"})j"},
        ParseCase{"fixed_value_cut_by_the_end", "0112345",
                  R"j({"raw":"0112345","success":true,"ais":{"01":{"name":"GTIN","value":"12345"}}})j"},
        ParseCase{"short_date_unchanged", "17250",
                  R"j({"raw":"17250","success":true,"ais":{)j"
                  R"j("17":{"name":"Expiration date (YYMMDD)","value":"250","date_formatted":"250"}}})j"},
        ParseCase{"production_date_1999", "11991231",
                  R"j({"raw":"11991231","success":true,"ais":{)j"
                  R"j("11":{"name":"Production date (YYMMDD)","value":"991231","date_formatted":"31/12/1999"}}})j"},
        ParseCase{"year_49_in_this_century", "15491231",
                  R"j({"raw":"15491231","success":true,"ais":{)j"
                  R"j("15":{"name":"Best before date (YYMMDD)","value":"491231","date_formatted":"31/12/2049"}}})j"},
        ParseCase{"year_50_in_the_last_century", "16500101",
                  R"j({"raw":"16500101","success":true,"ais":{)j"
                  R"j("16":{"name":"Sell by date (YYMMDD)","value":"500101","date_formatted":"01/01/1950"}}})j"},
        ParseCase{"day_00_kept", "17250100",
                  R"j({"raw":"17250100","success":true,"ais":{)j"
                  R"j("17":{"name":"Expiration date (YYMMDD)","value":"250100","date_formatted":"00/01/2025"}}})j"},
        ParseCase{"due_and_packaging_dates_not_formatted", "1249123113250131",
                  R"j({"raw":"1249123113250131","success":true,"ais":{)j"
                  R"j("12":{"name":"Due date (YYMMDD)","value":"491231"},)j"
                  R"j("13":{"name":"Packaging date (YYMMDD)","value":"250131"}}})j"},
        ParseCase{"repeated_ai_keeps_the_last", "10A" + kGs + "10B",
                  R"j({"raw":"10A\u001d10B","success":true,"ais":{"10":{"name":"Batch / Lot number","value":"B"}}})j"},
        ParseCase{"lone_gs", kGs,
                  R"j({"success":false,"error":"No valid GS1 Application Identifiers found in: \u001d"})j"},
        ParseCase{"empty_input", "", R"j({"success":false,"error":"Empty input"})j"}),
    caseName);

// A date part that is not a number gets no JSON error answer. Instead, the std::invalid_argument
// thrown by the conversion escapes parse, with the standard library's own message.
TEST(GS1Parse, ADateThatIsNoNumberFailsLikeTheStandardConversion)
{
    gs1::GS1Parser parser;
    try {
        parser.parse("17ab0131");
        // FAIL() returns from the test, so reaching it means parse returned normally.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
}

} // namespace

/*
 * Tests decodeDataObject, which reads a tag-length-value object. The first byte becomes "id", and
 * the content is split into inner items keyed by their tag in hex. A JSON format object turns each
 * item into text, int, hex, bcd or a "prenoms" list. Unknown formats, non-text formats and a
 * format that is not an object all fall back to text. A length that does not fit ends decoding but
 * keeps what was read. For example, "65055f03414243" is tag 65 of length 5 holding tag 5f of
 * length 3, giving {"5f":"ABC","id":"65"}.
 */
#include "crypto/data_object_decoder.h"
#include "tests/support/case_names.h"
#include "tests/support/texts.h"

#include <json/reader.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::caseName;

using testing_support::compact;

using testing_support::PrintTo;

// Reads two hex digits at a time. A last odd digit is ignored, and "" gives no bytes, which the
// empty_value case relies on. std::stoul throws on a pair that is not hex.
std::vector<unsigned char> bytes(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Json::Value parse(const std::string& text)
{
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // A parse failure only records a non-fatal failure. The test then goes on with the value as
    // the reader left it, so a mistyped format shows up as a JSON error and also as a wrong
    // decoding.
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        ADD_FAILURE() << "bad JSON in test: " << text;
    return value;
}

struct DecodeCase {
    const char* name;
    std::string valueHex;
    std::string format;
    std::string expected; // compact JSON, members sorted
};

class DataObjectDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Lengths follow the long form. In "6681085f8105414243444541", 0x81 says one length byte follows
// (8 for the outer item), and the inner 0x81 0x05 gives five bytes, "ABCDE". In "65095f03414243"
// the outer length 9 exceeds the five bytes left, so only "id" survives.
TEST_P(DataObjectDecoding, GivesTheObject)
{
    const auto value = bytes(GetParam().valueHex);
    // A copy of exactly the value's size, so that the sanitizers see any read past its end.
    const auto exact = std::make_unique<unsigned char[]>(value.size());
    std::copy(value.begin(), value.end(), exact.get());
    // The format is parsed from text, so "null", a bare string or a number reach the fallbacks.
    // Worked values: "int" of content 414243 takes its first byte, 0x41 = 65. For a repeated 5f,
    // "int" takes the last content, 4344, giving 0x43 = 67. "bcd" of 20 30 gives "2030".
    const Json::Value decoded =
        crypto::decodeDataObject({exact.get(), value.size()}, parse(GetParam().format));
    // Expected texts list members sorted by key, as jsoncpp objects keep them, so "00" precedes
    // "5f" and "5f" precedes "id".
    EXPECT_EQ(compact(decoded), GetParam().expected);
}

// 414243 is "ABC"; 5f is an inner tag.
INSTANTIATE_TEST_SUITE_P(
    Conversions, DataObjectDecoding,
    ::testing::Values(
        DecodeCase{"text_without_format", "65055f03414243", "{}", R"({"5f":"ABC","id":"65"})"},
        DecodeCase{"int_first_byte", "65055f03414243", R"({"5f":"int"})", R"({"5f":65,"id":"65"})"},
        DecodeCase{"hex", "65055f03414243", R"({"5f":"hex"})", R"({"5f":"414243","id":"65"})"},
        DecodeCase{"bcd_same_digits_as_hex", "6504810220301f", R"({"81":"bcd"})", R"({"81":"2030","id":"65"})"},
        DecodeCase{"unknown_format_is_text", "65055f03414243", R"({"5f":"base64"})", R"({"5f":"ABC","id":"65"})"},
        DecodeCase{"format_not_text_is_text", "65055f03414243", R"({"5f":3})", R"({"5f":"ABC","id":"65"})"},
        DecodeCase{"format_not_an_object", "65055f03414243", R"("int")", R"({"5f":"ABC","id":"65"})"},
        DecodeCase{"no_format_member", "65055f03414243", "null", R"({"5f":"ABC","id":"65"})"},
        DecodeCase{"int_of_empty_content", "65025f00", R"({"5f":"int"})", R"({"5f":0,"id":"65"})"},
        DecodeCase{"empty_text", "65025f00", "{}", R"({"5f":"","id":"65"})"},
        DecodeCase{"empty_outer_content", "6500", "{}", R"({"id":"65"})"},
        DecodeCase{"several_items", "6608800101810346c3a9", R"({"80":"int"})", R"({"80":1,"81":"Fé","id":"66"})"}),
    caseName);

// The names of "prenoms" are separated by 0xFF bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, DataObjectDecoding,
    ::testing::Values(
        DecodeCase{"two_names", "660b600941424344ff45464748", R"({"60":"prenoms"})",
                   R"({"60":["ABCD","EFGH"],"id":"66"})"},
        DecodeCase{"one_name_then_separator", "6607600541424344ff", R"({"60":"prenoms"})",
                   R"({"60":["ABCD"],"id":"66"})"},
        DecodeCase{"two_separators_give_an_empty_name", "6607600541ffff4243", R"({"60":"prenoms"})",
                   R"({"60":["A","","BC"],"id":"66"})"},
        DecodeCase{"only_separator", "66036001ff", R"({"60":"prenoms"})", R"({"60":[""],"id":"66"})"},
        DecodeCase{"empty", "66026000", R"({"60":"prenoms"})", R"({"60":[],"id":"66"})"}),
    caseName);

// A key seen again: text keeps the first, int/hex/bcd take the last, prenoms gathers all names.
INSTANTIATE_TEST_SUITE_P(
    RepeatedTags, DataObjectDecoding,
    ::testing::Values(
        DecodeCase{"text_keeps_the_first", "67085f0241425f024344", "{}", R"({"5f":"AB","id":"67"})"},
        DecodeCase{"int_takes_the_last", "67085f0241425f024344", R"({"5f":"int"})", R"({"5f":67,"id":"67"})"},
        DecodeCase{"hex_takes_the_last", "67085f0241425f024344", R"({"5f":"hex"})", R"({"5f":"4344","id":"67"})"},
        DecodeCase{"names_gathered", "67085f0241425f024344", R"({"5f":"prenoms"})",
                   R"({"5f":["AB","CD"],"id":"67"})"}),
    caseName);

// Long-form lengths: 0x81 0x05 is five; 0x80 (no length byte) and 0x89 (nine) are malformed.
INSTANTIATE_TEST_SUITE_P(
    Lengths, DataObjectDecoding,
    ::testing::Values(
        DecodeCase{"long_form_outer_and_inner", "6681085f8105414243444541", "{}", R"({"5f":"ABCDE","id":"66"})"},
        DecodeCase{"two_length_bytes_outer", "668200055f03414243", "{}", R"({"5f":"ABC","id":"66"})"},
        DecodeCase{"eight_length_bytes", "668800000000000000035f0141", "{}", R"({"5f":"A","id":"66"})"},
        DecodeCase{"inner_0x80_is_malformed", "66055f80414243", "{}", R"({"5f":"","id":"66"})"},
        DecodeCase{"inner_0x89_is_malformed", "660b5f89000000000000000001", "{}", R"({"5f":"","id":"66"})"},
        DecodeCase{"outer_0x80_gives_only_the_id", "66805f03414243", "{}", R"({"id":"66"})"},
        DecodeCase{"outer_0x89_gives_only_the_id", "6689000000000000000003", "{}", R"({"id":"66"})"},
        DecodeCase{"length_bytes_past_the_end", "66045f84ffff", "{}", R"({"5f":"","id":"66"})"},
        DecodeCase{"outer_length_bytes_past_the_end", "6684ffff", "{}", R"({"id":"66"})"},
        DecodeCase{"huge_long_form_length", "660a5f88ffffffffffffffff", "{}", R"({"5f":"","id":"66"})"}),
    caseName);

// What does not fit ends the object; items before it are kept.
INSTANTIATE_TEST_SUITE_P(
    Malformed, DataObjectDecoding,
    ::testing::Values(
        DecodeCase{"empty_value", "", "{}", "{}"},
        DecodeCase{"single_byte", "65", "{}", R"({"id":"65"})"},
        DecodeCase{"outer_length_past_the_end", "65095f03414243", "{}", R"({"id":"65"})"},
        DecodeCase{"inner_length_past_the_end", "65055f09414243", "{}", R"({"5f":"","id":"65"})"},
        DecodeCase{"single_trailing_byte_is_key_00", "65065f034142435f", "{}", R"({"00":"","5f":"ABC","id":"65"})"},
        DecodeCase{"malformed_key_already_present_keeps_it", "65075f034142435f09", "{}", R"({"5f":"ABC","id":"65"})"},
        DecodeCase{"items_after_a_malformed_one_are_dropped", "65085f09414243800141", "{}",
                   R"({"5f":"","id":"65"})"},
        DecodeCase{"bytes_after_the_outer_item_are_ignored", "65035f01419999", "{}", R"({"5f":"A","id":"65"})"}),
    caseName);

} // namespace

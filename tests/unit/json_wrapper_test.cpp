/*
 * Tests the JsonValue, JsonRef and ConstJsonRef wrappers over Json::Value: lookups by one or more
 * keys, at_unwrap failures that name the dotted path and keep the value searched, and index checks
 * on arrays. It also checks that copies are independent while references write through, and
 * tooDeepNesting, which places the first bracket past a depth limit by line and column. The
 * helpers parse text with the library's reader and turn any std::exception into its message.
 */
#include "tests/support/case_names.h"
#include "utils/json/json.h"
#include "utils/json/nesting.h"

#include <gtest/gtest.h>

#include <json/reader.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using utils::json::ConstJsonRef;
using utils::json::JsonRef;
using utils::json::JsonValue;

JsonValue parse(const std::string& text)
{
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // Parse errors are ignored; every text given here is valid JSON.
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return JsonValue(value);
}

// A missing throw yields "(no exception)", so the comparison shows it as a wrong message instead
// of passing.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(JsonLookup, NullValueFindsNothing)
{
    const JsonValue null;
    // A null value answers false for one key or two, with no library error.
    EXPECT_FALSE(null.find("a"));
    EXPECT_FALSE(null.find("a", "b"));
}

TEST(JsonLookup, UnwrapNamesTheMissingPath)
{
    const JsonValue null;
    // The message names the whole path asked for, joined by dots. "mutual.cert" fails at its last
    // key and "Extras.Kavo" at its first, yet both name the full path.
    EXPECT_EQ(messageOf([&] { null.at_unwrap("a"); }), "json at_unwrap: no value at a.");

    JsonValue value = parse(R"({"mutual":{"key":"k"}})");
    EXPECT_EQ(messageOf([&] { value.at_unwrap("mutual", "cert"); }), "json at_unwrap: no value at mutual.cert.");
    EXPECT_EQ(messageOf([&] { value.at_unwrap("Extras", "Kavo"); }), "json at_unwrap: no value at Extras.Kavo.");
}

TEST(JsonLookup, UnwrapKeepsTheValueWhereTheLookupFailed)
{
    JsonValue value = parse(R"({"mutual":{}})");
    try {
        value.at_unwrap("other");
        FAIL();
    } catch (const utils::json::Exception& e) {
        // where() points at the value the lookup ran on, here the root itself.
        EXPECT_EQ(e.where(), value.cref().get());
    }
}

TEST(JsonLookup, FindsMembersAndMembersOfMembers)
{
    JsonValue value = parse(R"({"Extras":{"Kavo":"HRI","Timeout":30},"flag":true})");
    EXPECT_EQ(value.at_unwrap("Extras", "Kavo").asString(), "HRI");
    // asString turns numbers and booleans into text: 30 gives "30", true gives "true".
    EXPECT_EQ(value.at_unwrap("Extras", "Timeout").asString(), "30");
    EXPECT_EQ(value.at_unwrap("flag").asString(), "true");
    const ConstJsonRef readOnly = value.cref();
    EXPECT_EQ(readOnly.at_unwrap("Extras").at_unwrap("Kavo").asString(), "HRI");
}

TEST(JsonLookup, KeysAreCaseSensitive)
{
    JsonValue value = parse(R"({"URL":"a","url":"b"})");
    EXPECT_EQ(value.at_unwrap("URL").asString(), "a");
    EXPECT_EQ(value.at_unwrap("url").asString(), "b");
    EXPECT_FALSE(value.find("Url"));
}

TEST(JsonLookup, MemberOfAScalarIsALibraryError)
{
    JsonValue value = parse(R"({"a":5})");
    // Looking up a member of a scalar throws the library's Json::LogicError, not the wrapper's
    // exception.
    EXPECT_THROW(value.find("a", "b"), Json::LogicError);
}

TEST(JsonLookup, ObjectsDoNotConvertToText)
{
    JsonValue value = parse(R"({"a":{"b":1}})");
    EXPECT_THROW(value.at_unwrap("a").asString(), Json::LogicError);
}

TEST(JsonArray, IndexChecks)
{
    JsonValue array = parse(R"(["x","y"])");
    EXPECT_EQ(array.at(1).asString(), "y");
    // One past the last index fails with the wrapper's own message. An object with a "0" key is
    // still not an array.
    EXPECT_EQ(messageOf([&] { array.at(2); }), "json array index out of bound");
    JsonValue object = parse(R"({"0":"x"})");
    EXPECT_EQ(messageOf([&] { object.at(0); }), "json value not an array");
}

TEST(JsonCopy, CopyOfAReferenceIsIndependent)
{
    JsonValue value = parse(R"({"a":{"b":"1"}})");
    JsonRef ref = value.at_unwrap("a");
    // The copy is independent both ways: its "b" change leaves the original at "1", and the "c"
    // written through ref does not reach it.
    JsonValue copy = ref.copy();
    (*copy.get())["b"] = "2";
    (*ref.get())["c"] = "3";
    EXPECT_EQ(value.at_unwrap("a", "b").asString(), "1");
    EXPECT_FALSE(copy.find("c"));
    EXPECT_EQ(copy.at_unwrap("b").asString(), "2");
}

TEST(JsonRefs, MutableReferenceWritesThrough)
{
    JsonValue value = parse(R"({"a":{}})");
    JsonRef ref = value.at_unwrap("a");
    (*ref.get())["n"] = 1;
    EXPECT_EQ(value.at_unwrap("a", "n").asString(), "1");
}

} // namespace

namespace {

struct NestingCase {
    const char* name;
    std::string text;
    // std::nullopt when the text stays within the limit; otherwise the line and column, counted
    // from 1, of the bracket that goes too deep.
    std::optional<utils::json::TextPlace> tooDeep; // with a limit of 2 levels
};

class JsonNesting : public ::testing::TestWithParam<NestingCase> {};

// Only brackets the JSON library reads as brackets count, at the place it would name.
TEST_P(JsonNesting, FindsTheFirstBracketPastTheLimit)
{
    // With a limit of 2, the third open bracket is reported. In {"a": [[1]]}, { is column 1 and
    // the first [ column 7, so the inner [ at column 8 is the one found.
    const auto found = utils::json::tooDeepNesting(GetParam().text, 2);
    ASSERT_EQ(found.has_value(), GetParam().tooDeep.has_value());
    if (found) {
        EXPECT_EQ(found->line, GetParam().tooDeep->line);
        EXPECT_EQ(found->column, GetParam().tooDeep->column);
    }
}

using testing_support::PrintTo;

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonNesting,
    ::testing::Values(NestingCase{"within", R"({"a": [1, 2], "c": {"d": 3}})", std::nullopt},
                      NestingCase{"array_in_array_in_object", R"({"a": [[1]]})", utils::json::TextPlace{1, 8}},
                      NestingCase{"brackets_in_strings", R"({"a": "[[[{", "b\"[[": ["]]]"]})", std::nullopt},
                      NestingCase{"brackets_in_comments", "{// [[[\n\"a\": /* {{{ */ [1]}", std::nullopt},
                      NestingCase{"after_a_comment_line", "[// x\r\n[\r\n [", utils::json::TextPlace{3, 2}},
                      NestingCase{"closed_then_opened_again", "[[]] [[[", utils::json::TextPlace{1, 8}},
                      NestingCase{"stray_closing_brackets", "]]]][[[", utils::json::TextPlace{1, 7}}),
    testing_support::caseName);

} // namespace

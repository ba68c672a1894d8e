// The JSON text the plug-in writes itself, against the JSON library's default stream writer: the layout
// of every kind of nesting, and the escaping of strings, byte by byte.

#include "tests/support/texts.h"
#include "utils/json/text_writer.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string libraryText(const Json::Value& value)
{
    static const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

// The value handed to the writer as the plug-in hands its data: members in the library's order.
template <typename Writer>
void write(Writer& out, const Json::Value& value)
{
    if (value.isObject()) {
        out.beginObject();
        for (const std::string& name : value.getMemberNames()) {
            out.key(name);
            write(out, value[name]);
        }
        out.endObject();
    } else if (value.isArray()) {
        out.beginArray();
        for (const Json::Value& element : value)
            write(out, element);
        out.endArray();
    } else if (value.isNull()) {
        out.null();
    } else {
        out.string(value.asString());
    }
}

std::string ourText(const Json::Value& value)
{
    // No room made beforehand: the text grows as it is written.
    utils::json::TextWriter out;
    write(out, value);
    return std::move(out).finish();
}

class TextWriterLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(TextWriterLayout, IsTheLibrarys)
{
    const Json::Value value = testing_support::parseJson(GetParam());
    EXPECT_EQ(ourText(value), libraryText(value));
}

INSTANTIATE_TEST_SUITE_P(Values, TextWriterLayout,
                         ::testing::Values("null", "\"text\"", "{}", "[]", R"({"a":null})", R"({"a":{}})",
                                           R"({"a":[]})", R"([null])", R"([{}])", R"([[]])",
                                           R"([[[null]], [], {"b":[{}]}])", R"({"b":"1","a":{"c":["x",null]}})",
                                           R"({"a":[{"x":"1","y":[{"z":{}}]},null,[]],"A":{"":""}})",
                                           R"({"k\"\\\n\u0001é":"v"})"));

std::vector<std::string> awkwardStrings()
{
    std::vector<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        texts.push_back(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second)
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
    // Every lead byte with what may follow it: continuations at both ends of their range, ASCII, a quote,
    // another lead, and the text's end.
    const unsigned char after[] = {0x00, 0x22, 0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC3, 0xF0, 0xFF};
    for (int lead = 0xC0; lead < 0x100; ++lead)
        for (unsigned char b1 : after)
            for (unsigned char b2 : after)
                for (unsigned char b3 : after)
                    texts.push_back({static_cast<char>(lead), static_cast<char>(b1), static_cast<char>(b2),
                                     static_cast<char>(b3), 'x'});
    return texts;
}

TEST(JsonQuoted, EscapesEveryByteSequenceAsTheLibrary)
{
    int different = 0;
    for (const std::string& text : awkwardStrings()) {
        std::string ours;
        utils::json::appendQuoted(ours, text);
        const std::string library = libraryText(Json::Value(text));
        if (ours != library && ++different <= 5)
            ADD_FAILURE() << "for the bytes of " << testing::PrintToString(text) << ": " << ours << " instead of "
                          << library;
    }
    EXPECT_EQ(different, 0);
}

// Room made at once holds the text when it fits, and counts it when it does not: written again into the
// room counted, it is the same text.
TEST(RoomTextWriter, FitsOrCountsItsText)
{
    const Json::Value value = testing_support::parseJson(R"({"a": ["\u00e9t\u00e9", null, {}], "b": "\"q\""})");
    const std::string text = ourText(value);
    utils::json::RoomTextWriter small(text.size() - 1);
    write(small, value);
    const utils::json::RoomSink::Written cut = std::move(small).finish();
    EXPECT_FALSE(cut.text.has_value());
    EXPECT_EQ(cut.size, text.size());
    utils::json::RoomTextWriter exact(cut.size);
    write(exact, value);
    EXPECT_EQ(std::move(exact).finish().text, text);
}

} // namespace

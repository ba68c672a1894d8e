// The host interface inside the plug-in: the initialisation block, parameters past the declared ones,
// the set-text call's engine block, the manifest written from the command table.

#include "core/host.h"
#include "core/plugin_exception.h"
#include "platform/guarded_memory.h"
#include "plugin/commands.h"
#include "plugin/manifest.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/recording_host.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using testing_support::caseName;

// Does nothing; its address fills both function fields of the block, so a write to either one
// shows up in the byte comparison below.
void KAVO_STDCALL ignore(std::int16_t, host::EngineBlock*) {}

TEST(InitBlock, OnlyTheSupportedVersionIsWritten)
{
    host::InitBlock block{20, sizeof(host::InitBlock), 1, reinterpret_cast<void*>(&ignore), 0, ignore};
    host::InitBlock expected = block;
    expected.supportedVersion = 5120;
    // captureInitBlock may change only supportedVersion, to 5120. Comparing the whole block byte
    // for byte against a copy catches a write to any other field.
    host::captureInitBlock(&block);
    EXPECT_EQ(std::memcmp(&block, &expected, sizeof block), 0);
}

// The set-text call receives the result's current value and a zero-terminated answer, and what the host
// hands back becomes the result.
host::EngineBlock seen;
// Eight UTF-16 units, since "é" is one unit, which matches the length 8 the callback hands back.
char16_t replaced[] = u"remplacé";

// Plays the host's set-text entry. It keeps a copy of the block as it was received, then writes an
// eight-unit reply and error 7 into it. answerText must carry these into the result and into
// lastError.
void KAVO_STDCALL replaceResult(std::int16_t entry, host::EngineBlock* block)
{
    // An ASSERT in a void function returns on failure, so a wrong entry leaves the block
    // unchanged.
    ASSERT_EQ(entry, host::kSetTextEntry);
    // Copied before the writes below, so seen holds what answerText passed rather than the reply.
    seen = *block;
    block->uniString1.length = 8;
    block->uniString1.units = replaced;
    block->error = 7;
}

TEST(SetText, HandsTheCurrentResultAndKeepsWhatComesBack)
{
    host::InitBlock init{};
    init.callback = replaceResult;
    host::captureInitBlock(&init);
    char16_t before[] = u"ancien";
    // Length 6 matches "ancien". 41 and 42 fill the reserved fields, so the checks can see the
    // first one passed through unchanged.
    host::TextValue result{6, before, 41, 42};
    host::TextValue* resultPointer = &result;
    PaParams params;
    params.result = &resultPointer;

    // The answer goes in as UTF-8 and is expected in the block's handle as zero-terminated UTF-16.
    // The check below builds a u16string from it with no length.
    host::answerText(params, std::string_view("réponse"));

    // Packed fields are copied out before comparing.
    const host::TextValue given = seen.uniString1;
    const char16_t* givenUnits = given.units;
    const void* answerUnits = seen.handle;
    const char16_t* resultUnits = result.units;
    EXPECT_EQ(givenUnits, before);
    // Adding zero turns the packed field into a plain value, so EXPECT_EQ never binds a reference
    // to a misaligned member.
    EXPECT_EQ(given.length + 0, 6);
    EXPECT_EQ(given.reserved1 + 0, 41);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(answerUnits)), u"réponse");
    // The units pointer and the length of the result itself now come from the callback's reply.
    // Its error code became the last error.
    EXPECT_EQ(resultUnits, replaced);
    EXPECT_EQ(result.length + 0, 8);
    EXPECT_EQ(host::lastError(), 7);
}

TEST(Parameters, NothingPastTheDeclaredOnesIsRead)
{
    testing_support::RecordingHost recorder;
    std::int32_t value = 12;
    // The array ends right before an unreadable page.
    platform::GuardedMemory array(sizeof(void*));
    // Parameters are numbered from 1, so slot 0 is parameter 1.
    static_cast<void**>(array.data())[0] = &value;
    PaParams params = recorder.params();
    params.parameters = static_cast<void**>(array.data());
    params.count = 1;
    EXPECT_EQ(host::readInteger(params, 1), 12);
    // Indexes past count give 0 and an empty text without a read. Reading slot 1 would touch the
    // unreadable page and crash, as the death test shows.
    EXPECT_EQ(host::readInteger(params, 2), 0);
    EXPECT_EQ(host::readTextUtf8(params, 3), "");
}

// Objects nested `levels` deep on one line, "{\"a\": " each, the innermost holding 1.
std::u16string nestedObjects(std::size_t levels)
{
    std::u16string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += u"{\"a\": ";
    // With levels 2 this gives {"a": {"a": 1}}}, one closing brace more than opened. The extra
    // brace closes an object the caller opens before the text.
    return text + u"1" + std::u16string(levels, u'}') + u"}";
}

struct WholeJsonCase {
    const char* name;
    std::u16string text;
    std::string error; // empty: it parses
};

class WholeJson : public ::testing::TestWithParam<WholeJsonCase> {};

// A JSON parameter read as a whole: what follows the value, or a value cut short, is no JSON.
TEST_P(WholeJson, ParsesOrSaysWhereItFails)
{
    // A local copy, because TextValue needs a mutable char16_t pointer and GetParam() returns a
    // const case.
    std::u16string units = GetParam().text;
    host::TextValue text{static_cast<std::int32_t>(units.size()), units.data(), 0, 0};
    void* parameters[] = {&text};
    // One parameter and nothing else, so readWholeJson has only that slot to read.
    const PaParams params{parameters, nullptr, nullptr, 1};
    try {
        const utils::json::JsonValue value = host::readWholeJson(params, 1);
        EXPECT_EQ(GetParam().error, "");
        // Only the empty text reads as null; any other text that parses gives a non-null value.
        EXPECT_EQ(value.get()->isNull(), GetParam().text.empty());
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), GetParam().error);
        EXPECT_EQ(e.code(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WholeJson,
    ::testing::Values(WholeJsonCase{"empty_is_null", u"", ""}, WholeJsonCase{"object", u"{\"a\": [1]}", ""},
                      WholeJsonCase{"white_space_after", u"{}\n\t ", ""},
                      WholeJsonCase{"cut_short", u"{\"a\": [1",
                                    "JSON invalide (ligne 1, colonne 9) : Missing ',' or ']' in array declaration"},
                      WholeJsonCase{"text_after", u"{}\n}",
                                    "JSON invalide (ligne 2, colonne 1) : Extra non-whitespace after JSON value."},
                      WholeJsonCase{
                          "white_space_only", u"  ",
                          "JSON invalide (ligne 1, colonne 3) : Syntax error: value, object or array expected."},
                      WholeJsonCase{"nested_512_levels", std::u16string(512, u'[') + std::u16string(512, u']'), ""},
                      WholeJsonCase{"nested_513_levels", std::u16string(513, u'[') + std::u16string(513, u']'),
                                    "JSON invalide (ligne 1, colonne 513) : plus de 512 niveaux d'imbrication"},
                      // Past the JSON library's own limit, which throws its own English text.
                      WholeJsonCase{"nested_objects_on_line_2", u"{\r\n" + nestedObjects(2000),
                                    "JSON invalide (ligne 2, colonne 3067) : plus de 512 niveaux d'imbrication"}),
    caseName);

// Commands whose JSON is read leniently (command 15's options) read what parses, but not nesting past the
// limit: the library would throw its own English text.
TEST(LenientJson, NestingPastTheLimitSaysWhere)
{
    // 600 open brackets and no end. Lenient reading accepts a text cut short, yet it still refuses
    // at the 513th bracket, column 513.
    std::u16string units = std::u16string(600, u'[') + u"1";
    host::TextValue text{static_cast<std::int32_t>(units.size()), units.data(), 0, 0};
    void* parameters[] = {&text};
    const PaParams params{parameters, nullptr, nullptr, 1};
    try {
        host::readJson(params, 1);
        ADD_FAILURE() << "read";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), "JSON invalide (ligne 1, colonne 513) : plus de 512 niveaux d'imbrication");
    }
    units = u"{\"a\": [1, [2";
    // Reassigning text in place keeps parameters[0] pointing at it, so params need not be rebuilt.
    // units must stay alive while it is read.
    text = {static_cast<std::int32_t>(units.size()), units.data(), 0, 0};
    EXPECT_TRUE(host::readJson(params, 1).get()->isObject()) << "what parses is read";
}

TEST(GuardedMemoryDeathTest, ReadingPastTheEndFaults)
{
    platform::GuardedMemory memory(3);
    // volatile stops the compiler from dropping or merging these accesses, so the write past the
    // end really happens.
    auto* bytes = static_cast<volatile char*>(memory.data());
    bytes[2] = 'x';
    // Byte 3 is the first byte past a 3-byte block and must fault. This shows GuardedMemory ends
    // the block right at an unreadable page, which the Parameters test relies on.
    EXPECT_DEATH(bytes[3] = bytes[2], "");
}

Json::Value builtManifest()
{
    // A failed parse is reported but does not stop the test. It leaves root null, and the callers'
    // checks then fail on it.
    const std::string text = testing_support::readFile(KAVO_TEST_MANIFEST);
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    return root;
}

TEST(Manifest, TheBundleListsEveryCommandOfTheTableInSelectorOrder)
{
    const Json::Value root = builtManifest();
    EXPECT_EQ(root["name"].asString(), "Kavo");
    EXPECT_TRUE(root["id"].isInt());
    const Json::Value& commands = root["commands"];
    ASSERT_EQ(commands.size(), 31u);
    const auto table = commandTable();
    ASSERT_EQ(table.size(), 31u);
    for (Json::ArrayIndex i = 0; i < commands.size(); ++i) {
        // Entry i must have selector i+1, so commands[selector - 1] finds a command by its
        // selector.
        EXPECT_EQ(table[i].selector, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(commands[i]["syntax"].asString(), manifest::syntax(table[i])) << i + 1;
        EXPECT_FALSE(commands[i]["threadSafe"].asBool());
        EXPECT_TRUE(commands[i]["theme"].isString());
    }
}

TEST(Manifest, SyntaxNamesTheParametersAndTheTextAnswer)
{
    const Json::Value commands = builtManifest()["commands"];
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "LibKavo_SetCodeCPS(&T;&T):T"},
        {3, "LibKavo_Close:T"},
        {8, "LibKavo_GetParameter(&T):T"},
        {9, "LibKavo_SetParameter(&T;&T)"},
        {13, "LibKavo_AssignReaders(&T;&T;&L)"},
        {21, "LibKavo_ApiLecControlCPS(&L;&T):T"},
        {24, "LibKavo_ApiLecDictionary(&L;&T;&T):T"},
        {30, "LibKavo_ReadSerialCode(&T;&L;&L):T"},
        {31, "LibKavo_ReadContactless(&T;&L):T"},
    };
    // Relies on the selector order checked above. Commands 9 and 13 have no ":T" because they give
    // no text answer.
    for (const auto& [selector, syntax] : cases)
        EXPECT_EQ(commands[selector - 1]["syntax"].asString(), syntax);
}

} // namespace

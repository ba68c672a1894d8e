/*
 * Connects host calls to the plug-in. Parameters are read from the PaParams pointer array by
 * 1-based index, converted from UTF-16 to UTF-8 and, when asked, parsed as JSON. Answers go back
 * through the callback that captureInitBlock stores, so nothing reaches the host before that
 * capture. Each thread gets its own JSON readers and writer, and also its own record of the last
 * set-text status, which lastError returns.
 */
#include "core/host.h"

#include "core/plugin_exception.h"
#include "core/process.h"
#include "utils/encoding.h"
#include "utils/json/nesting.h"

#include <fmt/format.h>
#include <json/reader.h>
#include <json/writer.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace host {

namespace {

// Updated only when answerText actually reaches the callback; it stays 0 on a thread that never
// answered.
thread_local std::int16_t lastHostError = 0;

// Only the declared parameters exist: the host promises nothing past them.
void* parameter(const PaParams& params, int n)
{
    // n counts from 1: n=1 reads element 0. An index of 0 or above count gives null, which the
    // callers turn into 0 or empty text.
    if (!params.parameters || n < 1 || n > params.count)
        return nullptr;
    return params.parameters[n - 1];
}

std::unique_ptr<Json::CharReader> newJsonReader(bool whole)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // failIfExtra is the only difference between the two readers: the whole reader rejects
    // anything after the first value, such as {}x.
    builder["failIfExtra"] = whole;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// jsoncpp's readers and writers keep state while they work, so each thread gets its own.
Json::CharReader& jsonReader()
{
    // Built the first time each thread calls this, then reused for every later parse on that
    // thread.
    thread_local const std::unique_ptr<Json::CharReader> reader = newJsonReader(false);
    return *reader;
}

Json::CharReader& wholeJsonReader()
{
    thread_local const std::unique_ptr<Json::CharReader> reader = newJsonReader(true);
    return *reader;
}

// The first of jsoncpp's errors ("* Line 1, Column 9\n  Missing '}' ...\n"), where and what.
std::string firstJsonError(const std::string& errors)
{
    int line = 0;
    int column = 0;
    const auto what = errors.find("\n  ");
    if (std::sscanf(errors.c_str(), "* Line %d, Column %d", &line, &column) != 2 || what == std::string::npos)
        return ": " + errors;
    const auto end = errors.find('\n', what + 3);
    return fmt::format("(ligne {}, colonne {}) : {}", line, column, errors.substr(what + 3, end - what - 3));
}

Json::StreamWriter& jsonWriter()
{
    thread_local const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
    return *writer;
}

// The library would throw its own English text past its depth: the host reads where its text is wrong.
void checkNesting(const std::string& text)
{
    // Runs before any parse, so too-deep input fails with a French position message instead of the
    // library's own text.
    if (const auto place = utils::json::tooDeepNesting(text))
        throw PluginException(fmt::format("JSON invalide (ligne {}, colonne {}) : plus de {} niveaux d'imbrication",
                                          place->line, place->column, utils::json::kMaxNesting),
                              -1);
}

} // namespace

void captureInitBlock(void* parameters)
{
    auto* block = static_cast<InitBlock*>(parameters);
    // A null block captures nothing and leaves the stored callback as it was.
    if (!block)
        return;
    core::process().hostCallback = block->callback;
    block->supportedVersion = kInterfaceVersion;
}

std::int32_t readInteger(const PaParams& params, int n)
{
    const auto* value = static_cast<const std::int32_t*>(parameter(params, n));
    // A missing parameter reads as 0, so it cannot be told apart from a real 0.
    return value ? *value : 0;
}

std::u16string readText(const PaParams& params, int n)
{
    const auto* text = static_cast<const TextValue*>(parameter(params, n));
    // A length of zero or less, or null units, gives the empty text.
    if (!text || text->length <= 0 || !text->units)
        return {};
    return std::u16string(text->units, static_cast<size_t>(text->length));
}

std::string readTextUtf8(const PaParams& params, int n) { return utils::utf16ToUtf8(readText(params, n)); }

utils::json::JsonValue readJson(const PaParams& params, int n)
{
    const std::string text = readTextUtf8(params, n);
    checkNesting(text);
    Json::Value value;
    std::string errors;
    // The parse result is ignored: value keeps whatever was read before an error, and the error
    // text is dropped.
    jsonReader().parse(text.data(), text.data() + text.size(), &value, &errors);
    return utils::json::JsonValue(std::move(value));
}

utils::json::JsonValue readWholeJson(const PaParams& params, int n)
{
    const std::string text = readTextUtf8(params, n);
    checkNesting(text);
    Json::Value value;
    std::string errors;
    // Empty text skips the parse, which would reject it, and gives a null value.
    if (!text.empty() && !wholeJsonReader().parse(text.data(), text.data() + text.size(), &value, &errors))
        throw PluginException(fmt::format("JSON invalide {}", firstJsonError(errors)), -1);
    return utils::json::JsonValue(std::move(value));
}

// The host replaces the result's text and hands the updated value back in the same field.
void answerText(const PaParams& params, std::u16string_view text)
{
    TextValue* result = params.result ? *params.result : nullptr;
    const Callback callback = core::process().hostCallback;
    // Before the callback is captured, or with no result slot, the answer is dropped silently and
    // lastHostError is left unchanged.
    if (!callback || !result)
        return;
    // The copy supplies the zero terminator the host reads through handle, and it must live until
    // the callback returns.
    std::u16string terminated(text);
    EngineBlock block{};
    block.uniString1 = *result;
    block.handle = terminated.data();
    block.error = 0;
    callback(kSetTextEntry, &block);
    *result = block.uniString1;
    // Kept for lastError until the next answer on this thread overwrites it.
    lastHostError = block.error;
}

void answerText(const PaParams& params, std::string_view utf8) { answerText(params, utils::utf8ToUtf16(utf8)); }

void answerText(const PaParams& params, const char* utf8) { answerText(params, std::string_view(utf8)); }

std::string jsonText(const Json::Value& value)
{
    std::ostringstream out;
    jsonWriter().write(value, &out);
    return out.str();
}

void answerJson(const PaParams& params, const Json::Value& value) { answerText(params, jsonText(value)); }

std::int16_t lastError() { return lastHostError; }

} // namespace host

/*
 * Builds the plug-in's answers in two ways. HandJson appends members to a text that starts as "{"
 * and gets its closing brace only in str(), so members keep their call order, and the answers::
 * functions chain its calls into fixed shapes. errorText uses HandJson too, but passes the message
 * in as raw text with its own escaping, so its result is not strict JSON. The answers::json
 * functions build Json::Value trees instead and leave member order to whichever writer prints
 * them.
 */
#include "core/answers.h"

#include "core/plugin_exception.h"

namespace {

// A JSON string's content: quotes, backslashes and control characters escaped, anything else as it is.
std::string jsonEscaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (const char c : value) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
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
            if (static_cast<unsigned char>(c) < 0x20)
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            else
                out += c;
        }
    }
    return out;
}

// The error text's own rule: only quotes get a backslash (backslashes were doubled before).
std::string quoteEscaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        // Example: a"b becomes a\"b; a backslash already in the input is not touched here.
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Example: a\b becomes a\\b. errorText runs this before quoteEscaped, so the backslash added
// before a quote is not doubled again.
std::string backslashesDoubled(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out;
}

} // namespace

void HandJson::openMember(std::string_view key)
{
    // body_ is exactly "{" until the first member, so a size above 1 means a comma must separate
    // the new member from the previous one; the key is written without escaping.
    if (body_.size() > 1)
        body_ += ',';
    body_ += '"';
    body_ += key;
    body_ += "\":";
}

HandJson& HandJson::text(std::string_view key, std::string_view value)
{
    openMember(key);
    body_ += '"';
    body_ += jsonEscaped(value);
    body_ += '"';
    return *this;
}

HandJson& HandJson::raw(std::string_view key, std::string_view json)
{
    openMember(key);
    // The text is appended unchecked, so the caller must pass a complete JSON value or the answer
    // is malformed.
    body_ += json;
    return *this;
}

namespace answers {

std::string ok() { return HandJson().text("status", "ok").str(); }

std::string okResult(std::string_view resultJson)
{
    return HandJson().text("status", "ok").raw("result", resultJson).str();
}

// integer() formats with the field's own type, so a uint16_t of 65535 prints as 65535, never as
// -1.
std::string okResult(std::uint16_t result) { return HandJson().text("status", "ok").integer("result", result).str(); }

std::string warn(std::uint16_t returnCode, std::uint16_t errorCode, std::string_view resultJson)
{
    return HandJson()
        .text("status", "warn")
        .integer("return_code", returnCode)
        .integer("error_code", errorCode)
        .raw("result", resultJson)
        .str();
}

std::string error(std::uint16_t returnCode, std::uint16_t errorCode)
{
    return HandJson().text("status", "error").integer("return_code", returnCode).integer("error_code", errorCode).str();
}

std::string cpsControlError(std::uint16_t returnCode, std::uint16_t errorCode, std::int32_t presentPinCode)
{
    return HandJson()
        .text("status", "error")
        .integer("return_code", returnCode)
        .integer("error_code", errorCode)
        .integer("present_pin_code", presentPinCode)
        .str();
}

// Example: the message C:\x"y gives err:{"message":"C:\\x\"y"}, and a line break in the message
// stays a raw line break.
std::string errorText(std::string_view message, std::optional<std::int32_t> code)
{
    // Not JSON: a line break stays as it is.
    HandJson json;
    // Appended piece by piece: GCC 12 misreads `"\"" + text` as an overlapping copy at -O3.
    std::string quoted = "\"";
    quoted += quoteEscaped(backslashesDoubled(message));
    quoted += '"';
    json.raw("message", quoted);
    // Without a code the object has only the message member.
    if (code)
        json.integer("code", *code);
    return "err:" + json.str();
}

} // namespace answers

namespace answers::json {

Json::Value status(std::string_view status)
{
    Json::Value answer(Json::objectValue);
    answer["status"] = std::string(status);
    return answer;
}

Json::Value ok(Json::Value result)
{
    Json::Value answer = status("ok");
    answer["result"] = std::move(result);
    return answer;
}

Json::Value error(std::string_view message)
{
    Json::Value answer = status("error");
    // An empty message would leave the user nothing to read, so a fixed text replaces it.
    answer["error"] = message.empty() ? std::string("Unknown exception") : std::string(message);
    return answer;
}

Json::Value error(const PluginException& e)
{
    Json::Value answer = status("error");
    // Indexing "error" twice makes it a nested object holding both members.
    answer["error"]["what"] = e.message();
    answer["error"]["code"] = e.code();
    return answer;
}

} // namespace answers::json

/*
 * Classifies a scanned code by its leading text first and only then by GS1 parsing, and every
 * answer has status ok. A code starting with either fixed prefix never reaches the parser, so a
 * GS1-looking code with that start is still answered as apcv or e-prescription.
 */
#include "serial/classification.h"

#include "gs1/parser.h"

#include <string_view>

namespace serial {

namespace {

constexpr std::string_view kApcvPrefix = "PB83N8";
// A JSON object whose first member S holds an object whose first member is V.
constexpr std::string_view kEPrescriptionPrefix = R"({"S":{"V":)";

Json::Value okAnswer(const std::string& code, const char* type)
{
    Json::Value answer(Json::objectValue);
    answer["status"] = "ok";
    answer["raw"] = code;
    answer["type"] = type;
    return answer;
}

} // namespace

Json::Value classifyCode(std::string code)
{
    // Only one carriage return is dropped: "abc\r\r" keeps one.
    if (code.ends_with('\r'))
        code.pop_back();
    if (code.starts_with(kApcvPrefix))
        return okAnswer(code, "apcv");
    if (code.starts_with(kEPrescriptionPrefix))
        return okAnswer(code, "e-prescription");

    gs1::GS1Parser parser;
    const Json::Value parsed = parser.parse(code);
    // A parse the parser reports as unsuccessful is answered as an "unknown" code rather than an
    // error.
    if (!parsed["success"].asBool())
        return okAnswer(code, "unknown");
    Json::Value answer = okAnswer(code, "gs1");
    answer["gs1"] = parsed["ais"];
    // "unparsed" is null when the parser gave no rest.
    answer["unparsed"] = parsed.get("unparsed", Json::Value::null);
    return answer;
}

} // namespace serial

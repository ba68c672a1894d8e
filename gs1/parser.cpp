/*
 * Turns the text of a scanned GS1 code into a JSON answer. The constructor copies kAiTable into a
 * map keyed by code; parse drops one leading prefix, then repeatedly takes a two-character AI,
 * looks it up and lets readValue cut its value by fixed length, group separator or maximum length.
 * Reading stops at the first text that is not a known AI, and that rest is kept as "unparsed".
 * Every error answer goes through failure, which also keeps its text for lastError.
 */
#include "gs1/parser.h"

#include "gs1/ai_table.h"
#include "gs1/date.h"

#include <algorithm>
#include <array>

namespace gs1 {

namespace {

constexpr std::size_t kAiLength = 2;
constexpr std::array<std::string_view, 4> kSymbologyIdentifiers = {"]C1", "]Q3", "]d2", "]e0"};
constexpr std::string_view kNoAiFound = "No valid GS1 Application Identifiers found in: ";

// The text without the symbology identifier or the leading GS a scanner may send first.
std::string_view withoutPrefix(std::string_view input)
{
    // At most one identifier is removed; a GS right after it is left for the parse loop, which
    // skips separators anyway.
    for (const std::string_view identifier : kSymbologyIdentifiers) {
        if (input.starts_with(identifier))
            return input.substr(identifier.size());
    }
    if (input.starts_with(kGroupSeparator))
        return input.substr(1);
    return input;
}

bool isFormattedDate(std::string_view ai)
{
    return std::find(kFormattedDateAis.begin(), kFormattedDateAis.end(), ai) != kFormattedDateAis.end();
}

} // namespace

GS1Parser::GS1Parser()
{
    // For a code listed twice, emplace keeps the first definition.
    for (const AiDefinition& ai : kAiTable)
        table_.emplace(std::string(ai.code), Entry{std::string(ai.name), ai.fixedLength, ai.maxLength});
}

Json::Value GS1Parser::failure(std::string error)
{
    // A later successful parse leaves this text as it was.
    lastError_ = std::move(error);
    Json::Value answer(Json::objectValue);
    answer["success"] = false;
    answer["error"] = lastError_;
    return answer;
}

std::string GS1Parser::readValue(std::string_view text, std::size_t& position, const Entry& entry) const
{
    std::size_t length = text.size() - position;
    // A fixed-length value cut short by the end of the text is taken as it stands, without an
    // error.
    if (entry.fixedLength > 0) {
        length = std::min(static_cast<std::size_t>(entry.fixedLength), length);
    } else {
        const std::size_t separator = text.find(kGroupSeparator, position);
        if (separator != std::string_view::npos)
            length = separator - position;
        // A value cut at its maximum length is followed by the next AI without a GS.
        if (entry.maxLength > 0 && static_cast<std::size_t>(entry.maxLength) < length)
            length = static_cast<std::size_t>(entry.maxLength);
    }
    std::string value(text.substr(position, length));
    position += length;
    return value;
}

Json::Value GS1Parser::parse(std::string_view input)
{
    // An empty input fails before "raw" is set; an input that is only a prefix, such as "]C1",
    // gets past here and fails below as having no AI.
    if (input.empty())
        return failure("Empty input");

    const std::string_view text = withoutPrefix(input);
    Json::Value answer(Json::objectValue);
    answer["raw"] = std::string(input);
    answer["success"] = false;
    Json::Value& ais = answer["ais"] = Json::Value(Json::objectValue);

    bool anyAi = false;
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] == kGroupSeparator) {
            ++position;
            continue;
        }
        // Near the end substr may give a single character; the size check keeps it from being
        // looked up, so a trailing "0" ends up in "unparsed".
        const std::string_view ai = text.substr(position, kAiLength);
        const auto entry = ai.size() == kAiLength ? table_.find(ai) : table_.end();
        if (entry == table_.end()) {
            // AIs read before the unknown one stay in the answer, which still succeeds when at
            // least one was read.
            answer["unparsed"] = std::string(text.substr(position));
            break;
        }
        position += kAiLength;
        Json::Value item(Json::objectValue);
        item["value"] = readValue(text, position, entry->second);
        item["name"] = entry->second.name;
        // formatDate may throw std::invalid_argument, which leaves parse without any answer.
        if (isFormattedDate(ai))
            item["date_formatted"] = formatDate(item["value"].asString());
        // An AI that appears twice keeps only its last value.
        ais[std::string(ai)] = std::move(item);
        anyAi = true;
    }

    // This failure answer has neither "raw" nor "ais", even when part of the text was read.
    if (!anyAi)
        return failure(std::string(kNoAiFound) + std::string(input));
    answer["success"] = true;
    return answer;
}

} // namespace gs1

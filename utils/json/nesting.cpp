/*
 * Scans the text once, keeping a bracket depth outside strings and comments, and turns the offset
 * of the first opening that goes too deep into a line and column.
 */
#include "utils/json/nesting.h"

namespace utils::json {

namespace {

// The place of `at` as the library counts it: a line ends with "\r\n", "\r" or "\n".
TextPlace placeOf(std::string_view text, std::size_t at)
{
    TextPlace place;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\r' && i + 1 < at && text[i + 1] == '\n')
            continue;
        if (text[i] == '\r' || text[i] == '\n') {
            ++place.line;
            lineStart = i + 1;
        }
    }
    // Columns count from 1: an offset right after a line break is column 1.
    place.column = static_cast<int>(at - lineStart) + 1;
    return place;
}

// Where the string, or the comment, that opens at `at` ends (the position after it).
std::size_t skipString(std::string_view text, std::size_t at)
{
    for (++at; at < text.size(); ++at) {
        // A backslash skips the byte after it, so an escaped quote does not close the string.
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    // A string left open runs to the end of the text.
    return text.size();
}

std::size_t skipComment(std::string_view text, std::size_t at)
{
    // A '/' that is the last byte is stepped over.
    if (at + 1 >= text.size())
        return at + 1;
    if (text[at + 1] == '/') {
        const std::size_t end = text.find_first_of("\r\n", at + 2);
        // A line comment ends before its line break, which the scan then reads as usual.
        return end == std::string_view::npos ? text.size() : end;
    }
    if (text[at + 1] == '*') {
        const std::size_t end = text.find("*/", at + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    // A '/' that opens no comment is stepped over as one byte.
    return at + 1;
}

} // namespace

std::optional<TextPlace> tooDeepNesting(std::string_view text, std::size_t maxNesting)
{
    std::size_t depth = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        switch (text[at]) {
        case '"':
            at = skipString(text, at);
            // The skip functions return the position after what they skipped, so the ++at below
            // must not run.
            continue;
        case '/':
            at = skipComment(text, at);
            continue;
        case '[':
        case '{':
            if (++depth > maxNesting)
                return placeOf(text, at);
            break;
        case ']':
        case '}':
            // Closings without a matching opening do not take the depth below zero.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
        ++at;
    }
    return std::nullopt;
}

} // namespace utils::json

/*
 * Finds lines in libcurl's raw header text: the last answer's block, its status line, and a
 * header's value by case-insensitive name. Each goes through findLine, which walks lines by
 * position and drops a trailing CR. Results are views into the caller's text, which must outlive
 * them.
 */
#include "transport/response_headers.h"

#include <algorithm>
#include <cctype>

namespace transport {

namespace {

// Calls `visit` with each line (without its line end) until it answers true; answers that line.
template <typename Visit>
std::optional<std::string_view> findLine(std::string_view text, Visit visit)
{
    // Lines as positions rather than substrings of substrings, in which GCC 12 finds a size it cannot bound.
    for (std::size_t start = 0; start < text.size();) {
        const auto newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line(text.data() + start, end - start);
        // Lines may end in CRLF or in LF alone, so "Host: a\r" becomes "Host: a".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (visit(line))
            return line;
        // Steps past the newline; after the last line, end + 1 reaches or passes the size and the
        // loop stops.
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Each byte is cast to unsigned char, since std::tolower on a negative char is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    // Once one non-blank is found, both ends exist: "  a b\t" gives first 2, last 4, hence "a b".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string_view lastResponse(std::string_view headerText)
{
    std::size_t last = std::string_view::npos;
    findLine(headerText, [&](std::string_view line) {
        if (line.starts_with("HTTP/"))
            last = static_cast<std::size_t>(line.data() - headerText.data());
        return false;
    });
    return last == std::string_view::npos ? headerText : headerText.substr(last);
}

std::string_view statusLine(std::string_view response)
{
    const auto line = findLine(response, [](std::string_view l) { return l.starts_with("HTTP/"); });
    return line.value_or(std::string_view());
}

std::optional<std::string_view> headerValue(std::string_view response, std::string_view name)
{
    const auto line = findLine(response, [&](std::string_view l) {
        const auto colon = l.find(':');
        return colon != std::string_view::npos && equalsIgnoringCase(trimmed(l.substr(0, colon)), name);
    });
    if (!line)
        return std::nullopt;
    return trimmed(line->substr(line->find(':') + 1));
}

} // namespace transport

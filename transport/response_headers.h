#pragma once
// The received header text as libcurl hands it over, one "Name: value" line each after a status line: it
// may hold several answers (a proxy's to CONNECT, its 407 rounds, a 100 Continue) before the server's
// own, which alone describes the body.

#include <optional>
#include <string>
#include <string_view>

namespace transport {

// The headers of the last answer: from its status line ("HTTP/...") to the end; the whole text when it
// has no status line.
std::string_view lastResponse(std::string_view headerText);

// The status line of the answer, without its line end ("HTTP/1.1 302 Found", "HTTP/2 403"); empty when none.
std::string_view statusLine(std::string_view response);

// The value of the first header of that name (compared without regard to case, as HTTP defines names;
// HTTP/2 writes them in lower case), trimmed; none when absent.
std::optional<std::string_view> headerValue(std::string_view response, std::string_view name);

// Compares two texts without regard to ASCII case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The text without the blanks, tabs and carriage returns around it.
std::string_view trimmed(std::string_view text);

} // namespace transport

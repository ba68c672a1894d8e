#pragma once
// The employer's address of the ATMP body, written by the host as one text: street, ", ", a postcode of
// four or five digits, a blank and the town ("12 rue des Lilas, 6000 Nice").

#include <optional>
#include <string>
#include <string_view>

namespace teleservice {

struct EmployerAddress {
    std::string line;     // the street, at most 38 characters
    std::string postcode; // five digits: a four-digit postcode gets a leading 0
    std::string town;     // at most 38 characters
};

// The parts of a text of exactly that form, else none. The text before the first comma is the street;
// the town runs to the end and holds no line break. Read without a regular expression, so that a long
// host text costs no stack.
std::optional<EmployerAddress> parseEmployerAddress(std::string_view text);

// The first `count` characters of a UTF-8 text, never cutting one in two.
std::string firstCharacters(std::string_view text, std::size_t count);

} // namespace teleservice

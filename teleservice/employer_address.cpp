/*
 * Splits the host's single employer-address text into street, postcode and town by scanning it by
 * hand, rejecting any other shape. The street and town are cut to 38 UTF-8 characters, and a
 * four-digit postcode gets a leading zero.
 */
#include "teleservice/employer_address.h"

#include <algorithm>

namespace teleservice {

namespace {

constexpr std::size_t kLongest = 38;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string firstCharacters(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    // Each pass takes one lead byte plus its continuation bytes: firstCharacters("éa", 1) ends at
    // byte 2 and gives "é".
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        while (end < text.size() && isContinuationByte(text[end]))
            ++end;
    }
    return std::string(text.substr(0, end));
}

std::optional<EmployerAddress> parseEmployerAddress(std::string_view text)
{
    const std::size_t comma = text.find(',');
    // Rejects an empty street, a missing comma, or a comma not followed by a blank; at the end of
    // the text, substr gives "", which is not " ".
    if (comma == 0 || comma == std::string_view::npos || text.substr(comma + 1, 1) != " ")
        return std::nullopt;
    const std::string_view rest = text.substr(comma + 2);
    const auto digits = static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), isDigit) - rest.begin());
    // "6000 Nice" gives four digits followed by a blank, hence postcode "06000"; three or six
    // digits, or no blank after them, reject the text.
    if (digits < 4 || digits > 5 || rest.substr(digits, 1) != " ")
        return std::nullopt;
    const std::string_view town = rest.substr(digits + 1);
    // The town may hold commas, but it may be neither empty nor contain a line break.
    if (town.empty() || town.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    const std::string_view postcode = rest.substr(0, digits);
    return EmployerAddress{firstCharacters(text.substr(0, comma), kLongest),
                           (digits == 4 ? "0" : "") + std::string(postcode), firstCharacters(town, kLongest)};
}

} // namespace teleservice

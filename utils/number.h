#pragma once
#include <cstddef>
#include <string>

namespace utils {

// Decimal text to int with the standard conversion's rules (leading blanks, sign, trailing text ignored).
// Fails with std::invalid_argument "invalid stoi argument" or std::out_of_range "stoi argument out of range".
int parseInt(const std::string& text);

// A byte count as the messages and the log show it: "16 Mio", "64 Kio", or "100 octets" when it is no whole
// number of either.
std::string sizeText(std::size_t bytes);

} // namespace utils

#pragma once
#include <string>

namespace utils {

// Decimal text to int with the standard conversion's rules (leading blanks, sign, trailing text ignored).
// Fails with std::invalid_argument "invalid stoi argument" or std::out_of_range "stoi argument out of range".
int parseInt(const std::string& text);

} // namespace utils

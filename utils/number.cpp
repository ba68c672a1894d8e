/*
 * Integer parsing that fails with fixed messages, and byte counts written in binary units.
 */
#include "utils/number.h"

#include <stdexcept>

namespace utils {

int parseInt(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        // Rethrown with a fixed text, since the standard leaves the text of what() to the library.
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kKiB = 1024;
    // Zero is kept out so that it reads "0 octets"; 3145728 gives "3 Mio", 1536 gives "1536
    // octets".
    if (bytes > 0 && bytes % (kKiB * kKiB) == 0)
        return std::to_string(bytes / (kKiB * kKiB)) + " Mio";
    if (bytes > 0 && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " Kio";
    return std::to_string(bytes) + " octets";
}

} // namespace utils

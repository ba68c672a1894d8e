/*
 * Parses the hexadecimal digits that follow the first occurrence of a marker, as in a USB hardware
 * id.
 */
#include "platform/usb_ids.h"

#include <charconv>

namespace platform {

std::int32_t hexNumberAfter(std::string_view text, std::string_view marker)
{
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos)
        return -1;
    const std::string_view digits = text.substr(at + marker.size());
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // No digits, more than 32 bits, or a value above 0x7FFFFFFF (which would turn negative as
    // int32) all give -1.
    if (error != std::errc() || value > 0x7FFFFFFF)
        return -1;
    return static_cast<std::int32_t>(value);
}

} // namespace platform

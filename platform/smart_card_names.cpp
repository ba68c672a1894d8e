/*
 * Splits a PC/SC multi-string (each name ended by a NUL, the list by an empty name) into reader
 * names; a missing final NUL still ends the list.
 */
#include "platform/smart_card.h"

#include <algorithm>

namespace platform::pcsc {

std::vector<std::string> readerNames(std::span<const char> list)
{
    std::vector<std::string> names;
    auto at = list.begin();
    while (at != list.end() && *at != '\0') {
        const auto end = std::find(at, list.end(), '\0');
        names.emplace_back(at, end);
        at = end == list.end() ? end : end + 1;
    }
    return names;
}

} // namespace platform::pcsc

/*
 * Keeps open sessions in a map keyed by number; open() counts up from the next number and wraps
 * past 65535.
 */
#include "sim/apilec/session_table.h"

namespace sim::apilec {

std::optional<std::uint16_t> SessionTable::open(const Session& session)
{
    // 65536 attempts try every value once, skipping 0 and open numbers, so none means all are
    // taken.
    for (unsigned attempt = 0; attempt <= 0xffff; ++attempt) {
        const std::uint16_t number = next_++;
        if (number != 0 && !sessions_.contains(number)) {
            sessions_.emplace(number, session);
            return number;
        }
    }
    return std::nullopt;
}

bool SessionTable::close(std::uint16_t number)
{
    return sessions_.erase(number) == 1;
}

const Session* SessionTable::find(std::uint16_t number) const
{
    const auto it = sessions_.find(number);
    return it == sessions_.end() ? nullptr : &it->second;
}

} // namespace sim::apilec

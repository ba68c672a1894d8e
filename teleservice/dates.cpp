/*
 * Turns day-first date texts into ISO order and adds a milliseconds field to time stamps, without
 * checking digits or separators.
 */
#include "teleservice/dates.h"

#include "core/plugin_exception.h"

#include <fmt/format.h>

namespace teleservice {

namespace {

constexpr std::size_t kShortest = 6;

// Bytes [from, from + count) of the text, as many of them as it has.
std::string_view part(std::string_view text, std::size_t from, std::size_t count)
{
    // A start past the end gives an empty view instead of letting substr throw, so "31/01/" gives
    // "-01-31".
    return from < text.size() ? text.substr(from, count) : std::string_view();
}

} // namespace

std::string isoFromDayFirst(std::string_view date, std::string_view inputKey)
{
    // Six characters are enough to hold the day and month parts in full; only the year may be
    // short or empty.
    if (date.size() < kShortest)
        throw PluginException(
            fmt::format("Date trop courte dans \"{}\" : \"{}\" (format JJ/MM/AAAA attendu).", inputKey, date), -1);
    return fmt::format("{}-{}-{}", part(date, 6, 4), part(date, 3, 2), part(date, 0, 2));
}

std::string withMilliseconds(std::string_view timestamp)
{
    // A stamp without a final "Z" simply gets ".000" appended at its end.
    if (!timestamp.ends_with('Z'))
        return std::string(timestamp) + ".000";
    return std::string(timestamp.substr(0, timestamp.size() - 1)) + ".000Z";
}

} // namespace teleservice

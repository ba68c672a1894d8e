#pragma once
// The date and time texts of the request bodies.

#include <string>
#include <string_view>

namespace teleservice {

// A day-first date in ISO order: characters 7 to 10, "-", 4 and 5, "-", 1 and 2 ("31/01/1980" gives
// "1980-01-31"; a shorter text gives what it holds of them). PluginException (code -1) naming the input
// key when the text is shorter than six characters.
std::string isoFromDayFirst(std::string_view date, std::string_view inputKey);

// The request's time stamp with ".000" before its final "Z" ("2026-01-31T08:05:09.000Z").
std::string withMilliseconds(std::string_view timestamp);

} // namespace teleservice

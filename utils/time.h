#pragma once
// The time-stamp texts used in answers, requests, dump-file names and logs.

#include <chrono>
#include <string>
#include <string_view>

namespace utils {

// Ticks of 100 ns, the resolution of the system clock on the host's platform.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using TickTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;

TickTime nowTicks();

// "%F %T.uuuuuu" in local time.
std::string localTimestamp();
std::string localTimestamp(TickTime when);

// The time formatted in the time-zone database's "GMT" zone at whole seconds (for example "%FT%TZ").
std::string utcStamp(std::string_view format);
std::string utcStamp(std::string_view format, std::chrono::system_clock::time_point when);

// "%Y-%m-%d %H:%M:%S" in UTC with seven fractional digits, as the log prefix writes it.
std::string logClockText(TickTime when);

} // namespace utils

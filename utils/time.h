#pragma once
// Every time-stamp text of the plug-in: answers, requests, assertions, dump-file names and log lines.
// The time is always handed in (core::now() gives the process's clock).

#include <chrono>
#include <string>
#include <string_view>

namespace utils {

// Ticks of 100 ns, the resolution of the system clock on the host's platform.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using TickTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;

TickTime toTicks(std::chrono::system_clock::time_point when);

// "%F %T.uuuuuu" in local time.
std::string localTimestamp(TickTime when);

// The time formatted in the time-zone database's "GMT" zone at whole seconds (for example "%FT%TZ").
std::string utcStamp(std::string_view format, std::chrono::system_clock::time_point when);

// "2024-03-01T09:05:07Z": UTC at whole seconds (the CPS assertion's IssueInstant). Throws
// std::runtime_error "time_t value out of range" for a time whose calendar date cannot be represented.
std::string utcSecondsText(std::chrono::sys_seconds when);
std::string utcSecondsText(std::chrono::system_clock::time_point when);

// "2025-03-02T09:05:03.007Z": UTC with milliseconds (the Vitale assertion's IssueInstant).
std::string utcMillisecondsText(std::chrono::system_clock::time_point when);

// "%Y-%m-%d %H:%M:%S" in UTC with seven fractional digits, as the log prefix writes it.
std::string logClockText(TickTime when);
// The same text added at the end of `out`: a log line is built in one text.
void appendLogClockText(std::string& out, TickTime when);

} // namespace utils

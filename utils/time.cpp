#include "utils/time.h"

#include "platform/clock.h"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

#include <fmt/chrono.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace utils {

TickTime toTicks(std::chrono::system_clock::time_point when) { return std::chrono::floor<Ticks>(when); }

std::string localTimestamp(TickTime when)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    const std::tm fields = platform::localCalendar(std::chrono::system_clock::to_time_t(seconds));
    const auto micros = (when.time_since_epoch().count() / 10) % 1'000'000;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06}", fields.tm_year + 1900, fields.tm_mon + 1,
                       fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, micros);
}

std::string utcStamp(std::string_view format, std::chrono::system_clock::time_point when)
{
    const date::time_zone* zone = date::locate_zone("GMT");
    if (!zone)
        throw std::runtime_error("zoned_time constructed with a time zone pointer == nullptr");
    const date::zoned_time zoned(zone, std::chrono::floor<std::chrono::seconds>(when));
    return date::format(std::string(format), zoned);
}

std::string utcSecondsText(std::chrono::sys_seconds when)
{
    using namespace std::chrono;
    static constexpr date::sys_days kFirst{date::year::min() / date::January / 1};
    static constexpr date::sys_days kLast{date::year::max() / date::December / 31};
    if (when < kFirst || when >= kLast + date::days{1})
        throw std::runtime_error("time_t value out of range");

    const auto day = floor<date::days>(when);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<seconds> time{when - day};
    std::tm fields{};
    fields.tm_year = static_cast<int>(ymd.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.tm_hour = static_cast<int>(time.hours().count());
    fields.tm_min = static_cast<int>(time.minutes().count());
    fields.tm_sec = static_cast<int>(time.seconds().count());
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fields);
}

std::string utcSecondsText(std::chrono::system_clock::time_point when)
{
    return utcSecondsText(std::chrono::floor<std::chrono::seconds>(when));
}

std::string utcMillisecondsText(std::chrono::system_clock::time_point when)
{
    const auto milliseconds = date::floor<std::chrono::milliseconds>(when);
    const auto day = date::floor<date::days>(milliseconds);
    const date::year_month_day calendar{day};
    const date::hh_mm_ss time{milliseconds - day};
    char text[80]; // room for any int the fields could hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(calendar.year()),
                  static_cast<int>(static_cast<unsigned>(calendar.month())),
                  static_cast<int>(static_cast<unsigned>(calendar.day())), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return text;
}

std::string logClockText(TickTime when)
{
    std::string text;
    appendLogClockText(text, when);
    return text;
}

namespace {

// The number in decimal, zero-padded to `width` digits at least.
void appendDigits(std::string& out, std::uint64_t value, int width)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (; width > count; --width)
        out += '0';
    while (count > 0)
        out += digits[--count];
}

} // namespace

// The date library's "%Y-%m-%d %H:%M:%S" text, written without a stream: every log line takes one.
void appendLogClockText(std::string& out, TickTime when)
{
    const auto day = date::floor<date::days>(when);
    const date::year_month_day calendar{day};
    const date::hh_mm_ss<Ticks> time{when - day};
    const int year = static_cast<int>(calendar.year());
    if (year < 0)
        out += '-';
    appendDigits(out, static_cast<std::uint64_t>(year < 0 ? -year : year), 4);
    out += '-';
    appendDigits(out, static_cast<unsigned>(calendar.month()), 2);
    out += '-';
    appendDigits(out, static_cast<unsigned>(calendar.day()), 2);
    out += ' ';
    appendDigits(out, static_cast<std::uint64_t>(time.hours().count()), 2);
    out += ':';
    appendDigits(out, static_cast<std::uint64_t>(time.minutes().count()), 2);
    out += ':';
    appendDigits(out, static_cast<std::uint64_t>(time.seconds().count()), 2);
    out += '.';
    appendDigits(out, static_cast<std::uint64_t>(time.subseconds().count()), 7);
}

} // namespace utils

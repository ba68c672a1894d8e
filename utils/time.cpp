#include "utils/time.h"

#include "platform/clock.h"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

#include <stdexcept>

namespace utils {

TickTime nowTicks() { return std::chrono::floor<Ticks>(std::chrono::system_clock::now()); }

std::string localTimestamp() { return localTimestamp(nowTicks()); }

std::string localTimestamp(TickTime when)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    const std::tm fields = platform::localCalendar(std::chrono::system_clock::to_time_t(seconds));
    const auto micros = (when.time_since_epoch().count() / 10) % 1'000'000;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06}", fields.tm_year + 1900, fields.tm_mon + 1,
                       fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, micros);
}

std::string utcStamp(std::string_view format) { return utcStamp(format, std::chrono::system_clock::now()); }

std::string utcStamp(std::string_view format, std::chrono::system_clock::time_point when)
{
    const date::time_zone* zone = date::locate_zone("GMT");
    if (!zone)
        throw std::runtime_error("zoned_time constructed with a time zone pointer == nullptr");
    const date::zoned_time zoned(zone, std::chrono::floor<std::chrono::seconds>(when));
    return date::format(std::string(format), zoned);
}

std::string logClockText(TickTime when) { return date::format("%Y-%m-%d %H:%M:%S", when); }

} // namespace utils

/*
 * Formats a UTC instant as IssueInstant text by splitting it into calendar fields with the date
 * library, filling a std::tm and printing that with fmt.
 */
#include "assertion/issue_instant.h"

#include <date/date.h>
#include <fmt/chrono.h>

#include <ctime>
#include <stdexcept>

namespace assertion {

std::string issueInstantText(std::chrono::sys_seconds when)
{
    using namespace std::chrono;
    // The range check keeps year_month_day within the years the date library represents before its
    // fields are read.
    static constexpr date::sys_days kFirst{date::year::min() / date::January / 1};
    static constexpr date::sys_days kLast{date::year::max() / date::December / 31};
    if (when < kFirst || when >= kLast + date::days{1})
        throw std::runtime_error("time_t value out of range");

    const auto day = floor<date::days>(when);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<seconds> time{when - day};
    std::tm fields{};
    // std::tm counts years from 1900 and months from zero: 2024-03-01 gives tm_year 124 and tm_mon
    // 2.
    fields.tm_year = static_cast<int>(ymd.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.tm_hour = static_cast<int>(time.hours().count());
    fields.tm_min = static_cast<int>(time.minutes().count());
    fields.tm_sec = static_cast<int>(time.seconds().count());
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fields);
}

std::string issueInstantText(std::chrono::system_clock::time_point when)
{
    // Flooring drops the fraction, so 09:05:07.9 prints as 09:05:07; before the epoch it rounds
    // down, not toward zero.
    return issueInstantText(std::chrono::floor<std::chrono::seconds>(when));
}

} // namespace assertion

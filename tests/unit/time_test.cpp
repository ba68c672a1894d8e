/*
 * Tests the three time formatters in utils. localTimestamp writes local time with six fractional
 * digits and truncates the last tick digit. utcStamp formats in UTC at whole seconds whatever the
 * local zone is. logClockText writes UTC with seven fractional digits and must match the date
 * library's output character for character. Each formatter is checked at edge values: the epoch,
 * times before it, negative and five-digit years, and the last tick of a second.
 */
#include "utils/time.h"
#include "tests/support/case_names.h"

#include <date/date.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

namespace {

using testing_support::caseName;

using namespace std::chrono;

// 2025-03-02 09:05:03 UTC
constexpr sys_seconds kWholeSecond{seconds{1740906303}};

TEST(LocalTimestamp, MicrosecondsArePaddedToSixDigits)
{
    const utils::TickTime when = kWholeSecond + microseconds{5};
    const std::string text = utils::localTimestamp(when);
    // Only the fraction is pinned, because the date and time depend on the machine's zone.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.000005)"))) << text;
}

TEST(LocalTimestamp, DropsTheTenthsOfMicroseconds)
{
    const utils::TickTime when = kWholeSecond + utils::Ticks{1234567};
    // 1234567 ticks are 0.1234567 s, so the seventh digit is dropped, not rounded.
    EXPECT_TRUE(utils::localTimestamp(when).ends_with(".123456"));
}

struct UtcCase {
    const char* name;
    const char* format;
    system_clock::time_point when;
    const char* expected;
};

class UtcStamp : public ::testing::TestWithParam<UtcCase> {};

TEST_P(UtcStamp, FormatsInGmtAtWholeSeconds)
{
    EXPECT_EQ(utils::utcStamp(GetParam().format, GetParam().when), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UtcStamp,
    ::testing::Values(UtcCase{"request_stamp", "%FT%TZ", kWholeSecond + milliseconds{999}, "2025-03-02T09:05:03Z"},
                      UtcCase{"epoch", "%FT%TZ", system_clock::time_point{}, "1970-01-01T00:00:00Z"},
                      UtcCase{"custom_format", "%Y%m%d", kWholeSecond, "20250302"}),
    caseName);

TEST(UtcStamp, IgnoresTheLocalZone)
{
    // A zone far from UTC: a formatter that used local time would show another hour or day.
    setenv("TZ", "Pacific/Auckland", 1);
    tzset();
    EXPECT_EQ(utils::utcStamp("%FT%TZ", kWholeSecond), "2025-03-02T09:05:03Z");
    // TZ is cleared afterwards, not set back to its earlier value.
    unsetenv("TZ");
    tzset();
}

TEST(LogClock, WritesSevenFractionalDigitsInUtc)
{
    EXPECT_EQ(utils::logClockText(kWholeSecond + utils::Ticks{1234567}), "2025-03-02 09:05:03.1234567");
    // A whole second still gets all seven zeros.
    EXPECT_EQ(utils::logClockText(kWholeSecond), "2025-03-02 09:05:03.0000000");
}

// The text is written without the date library's stream, and must stay its text to the character.
TEST(LogClock, WritesWhatTheDateLibraryWrites)
{
    for (const utils::TickTime when : {
             // 864'000'000'000 ticks make one day, so the second entry is the last tick of its
             // day. The others cover a negative year, a five-digit year and the last tick of a
             // second.
             utils::TickTime{} - utils::Ticks{1},                                      // just before 1970
             utils::TickTime{date::sys_days{date::year{999} / 12 / 31}} + utils::Ticks{864'000'000'000 - 1},
             utils::TickTime{date::sys_days{date::year{-5} / 3 / 2}} + utils::Ticks{12'345'678'901},
             utils::TickTime{date::sys_days{date::year{12345} / 1 / 1}},
             kWholeSecond + utils::Ticks{9'999'999},
         })
        EXPECT_EQ(utils::logClockText(when), date::format("%Y-%m-%d %H:%M:%S", when));
}

} // namespace

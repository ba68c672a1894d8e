// Reading one code on a simulated line: bytes arrive at chosen times on a clock the test drives.

#include "serial/code_reader.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

namespace {

using testing_support::caseName;

using namespace std::chrono_literals;
using platform::SerialRead;
using std::chrono::milliseconds;

// What the line delivers: a byte, or a failure, available from a time (in ms after the start).
struct Arrival {
    // Arrivals must be in ascending order of this time, since a read looks only at the first one
    // left.
    milliseconds at;
    std::optional<char> byte; // none: the read fails
};

// A line and its clock: a read takes the next arrival if it comes within the time-out, and otherwise
// lets the whole time-out pass.
class SimulatedLine {
public:
    // A deque, so each read can drop the front arrival.
    explicit SimulatedLine(std::vector<Arrival> arrivals) : arrivals_(arrivals.begin(), arrivals.end()) {}

    // readCode gets the line through readByte and its clock as now_ counted from steady_clock's
    // epoch. The time readCode sees therefore advances only as reads use up time-outs or take
    // arrivals.
    serial::ScannedCode scan(serial::ReadTimes times, serial::CodeLimits limits = {})
    {
        return serial::readCode([this](milliseconds timeout, unsigned char& byte) { return readByte(timeout, byte); },
                                times, [this] { return std::chrono::steady_clock::time_point(now_); }, limits);
    }
    std::string read(serial::ReadTimes times) { return scan(times).bytes; }
    milliseconds now() const { return now_; }

    std::vector<milliseconds> timeouts; // of every read, in order

private:
    SerialRead readByte(milliseconds timeout, unsigned char& byte)
    {
        timeouts.push_back(timeout);
        // When nothing arrives within the time-out, the whole time-out passes. With now_ at 11 ms
        // and a time-out of 100 ms, an arrival at 110 ms is taken and one at 250 ms is not.
        if (arrivals_.empty() || arrivals_.front().at > now_ + timeout) {
            now_ += timeout;
            return SerialRead::Nothing;
        }
        const Arrival next = arrivals_.front();
        arrivals_.pop_front();
        // An arrival already due, timed before now_, is taken at once without moving the clock
        // back. A failure uses up its arrival just as a byte does.
        now_ = std::max(now_, next.at);
        if (!next.byte)
            return SerialRead::Failed;
        byte = static_cast<unsigned char>(*next.byte);
        return SerialRead::Byte;
    }

    std::deque<Arrival> arrivals_;
    milliseconds now_{0};
};

// One byte per millisecond from at: burst(10ms, "AB") gives A at 10 ms and B at 11 ms.
std::vector<Arrival> burst(milliseconds at, const std::string& bytes)
{
    std::vector<Arrival> arrivals;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        arrivals.push_back({at + milliseconds(i), bytes[i]});
    return arrivals;
}

// Appends b after a. The result stays in order only if b starts no earlier than a ends.
std::vector<Arrival> operator+(std::vector<Arrival> a, const std::vector<Arrival>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ReadCase {
    const char* name;
    std::vector<Arrival> arrivals;
    serial::ReadTimes times;
    std::string code;
};

using testing_support::PrintTo;

class ReadCode : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCode, Reads)
{
    SimulatedLine line(GetParam().arrivals);
    EXPECT_EQ(line.read(GetParam().times), GetParam().code);
}

// 1000 ms to wait for the first byte, and 100 ms of silence after a byte to end the code.
const serial::ReadTimes kTimes{1000ms, 100ms};

// Bytes at 950 ms fall within the 1000 ms wait; at 1050 ms they do not. A failure ends the read at
// once, keeping the bytes read so far and ignoring later ones. A wait of zero or less reads
// nothing even when bytes are already there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCode,
    ::testing::Values(
        ReadCase{"nothing", {}, kTimes, ""}, ReadCase{"first_byte_after_the_wait", burst(1050ms, "ABC"), kTimes, ""},
        ReadCase{"first_byte_late_in_the_wait", burst(950ms, "ABC"), kTimes, "ABC"},
        ReadCase{"silence_within_the_gap", burst(10ms, "AB") + burst(110ms, "CD"), kTimes, "ABCD"},
        ReadCase{"silence_longer_than_the_gap", burst(10ms, "AB") + burst(250ms, "CD"), kTimes, "AB"},
        ReadCase{"failure_keeps_what_came", burst(10ms, "AB") + std::vector<Arrival>{{20ms, {}}}, kTimes, "AB"},
        ReadCase{"failure_before_any_byte", std::vector<Arrival>{{20ms, {}}} + burst(30ms, "AB"), kTimes, ""},
        ReadCase{"no_wait", burst(0ms, "AB"), {0ms, 100ms}, ""},
        ReadCase{"negative_wait", burst(0ms, "AB"), {-5ms, 100ms}, ""}),
    caseName);

TEST(ReadCode, WaitsForTheFirstByteInSlicesOfTheGap)
{
    SimulatedLine line({});
    EXPECT_EQ(line.read({1000ms, 300ms}), "");
    // The 1000 ms wait is spent in reads of at most the gap, 300 ms, with the remaining 100 ms
    // last.
    EXPECT_EQ(line.timeouts, (std::vector<milliseconds>{300ms, 300ms, 300ms, 100ms}));
}

TEST(ReadCode, WaitsTheGapAfterEachByte)
{
    SimulatedLine line(burst(0ms, "AB"));
    EXPECT_EQ(line.read({1000ms, 300ms}), "AB");
    // A is taken by the first 300 ms read and B by the next. A third read of the full gap finds
    // silence.
    EXPECT_EQ(line.timeouts, (std::vector<milliseconds>{300ms, 300ms, 300ms}));
}

TEST(ReadCode, ANegativeGapCountsAsZeroAndTheFirstByteIsNotPolledWithoutWaiting)
{
    SimulatedLine line({});
    EXPECT_EQ(line.read({3ms, -50ms}), "");
    // With no gap to slice by, the 3 ms wait is spent in 1 ms reads. Once a byte has come, the
    // zero gap polls with a time-out of 0.
    EXPECT_EQ(line.timeouts, (std::vector<milliseconds>{1ms, 1ms, 1ms}));

    SimulatedLine code({{0ms, 'A'}, {0ms, 'B'}});
    EXPECT_EQ(code.read({3ms, -50ms}), "AB");
    EXPECT_EQ(code.timeouts.back(), 0ms);
}

TEST(ReadCode, ALineThatNeverFallsSilentEndsTheCodeAtItsLongest)
{
    constexpr std::size_t kLongest = serial::CodeLimits{}.length;
    SimulatedLine line(burst(0ms, std::string(kLongest + 10, 'x')));
    const serial::ScannedCode code = line.scan(kTimes, {.length = kLongest, .time = 1h});
    EXPECT_EQ(code.bytes.size(), kLongest);
    EXPECT_EQ(code.cut, serial::Cut::Length);
}

// One byte every 80 ms with a gap of 100 ms would never end before the longest code (87 minutes).
TEST(ReadCode, ALineThatNeverFallsSilentEndsTheCodeAfterItsTime)
{
    // Bytes arrive at 500, 580 and so on. The time limit counts from the first byte, so the byte
    // at 500 + 80 × 125 = 10500 ms is the last one kept, giving 126.
    std::vector<Arrival> trickle;
    for (int i = 0; i < 1000; ++i)
        trickle.push_back({milliseconds(500 + 80 * i), 'x'});
    SimulatedLine line(trickle);
    const serial::ScannedCode code = line.scan(kTimes);
    EXPECT_EQ(code.cut, serial::Cut::Time);
    EXPECT_EQ(code.bytes.size(), 126u);
    EXPECT_EQ(line.now(), 10500ms) << "the first byte and the code's ten seconds";
}

TEST(ReadCode, ACodeEndedBySilenceOrFailureIsWhole)
{
    SimulatedLine silent(burst(10ms, "AB"));
    EXPECT_EQ(silent.scan(kTimes).cut, serial::Cut::None);
    SimulatedLine failed(burst(10ms, "AB") + std::vector<Arrival>{{20ms, {}}});
    EXPECT_EQ(failed.scan(kTimes).cut, serial::Cut::None);
}

// The limit is the longest whole code: a code of exactly that length is whole, one byte more is cut.
TEST(ReadCode, OnlyACodeLongerThanTheLimitIsCut)
{
    // With nothing after D, the code ends on silence and is whole. The cut shows only once a fifth
    // byte arrives past the limit.
    SimulatedLine exact(burst(10ms, "ABCD"));
    const serial::ScannedCode whole = exact.scan(kTimes, {.length = 4, .time = 1h});
    EXPECT_EQ(whole.bytes, "ABCD");
    EXPECT_EQ(whole.cut, serial::Cut::None);
    SimulatedLine longer(burst(10ms, "ABCDE"));
    const serial::ScannedCode cut = longer.scan(kTimes, {.length = 4, .time = 1h});
    EXPECT_EQ(cut.bytes, "ABCD");
    EXPECT_EQ(cut.cut, serial::Cut::Length);
}

} // namespace

#include "serial/code_reader.h"

#include <algorithm>

namespace serial {

namespace {

using std::chrono::milliseconds;

// While waiting for the first byte the line is read in slices of at most the gap; a gap of zero must
// not turn that into a busy loop.
constexpr milliseconds kShortestSlice{1};

milliseconds since(const MonotonicClock& clock, std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(clock() - start);
}

} // namespace

ScannedCode readCode(const ReadByte& read, ReadTimes times, const MonotonicClock& clock, CodeLimits limits)
{
    const milliseconds wait = std::max(times.wait, milliseconds(0));
    const milliseconds gap = std::max(times.gap, milliseconds(0));
    const auto start = clock();
    ScannedCode code;
    unsigned char byte = 0;

    for (;;) {
        const milliseconds left = wait - since(clock, start);
        if (left <= milliseconds(0))
            return code;
        const platform::SerialRead result = read(std::max(std::min(left, gap), kShortestSlice), byte);
        if (result == platform::SerialRead::Failed)
            return code;
        if (result == platform::SerialRead::Byte)
            break;
    }
    code.bytes += static_cast<char>(byte);

    const auto first = clock();
    for (;;) {
        const milliseconds left = limits.time - since(clock, first);
        if (left <= milliseconds(0)) {
            code.cut = Cut::Time;
            return code;
        }
        const milliseconds slice = std::min(gap, left);
        const platform::SerialRead result = read(slice, byte);
        if (result != platform::SerialRead::Byte) {
            // A silence shorter than the gap does not end a code: the time did.
            if (result == platform::SerialRead::Nothing && slice < gap)
                code.cut = Cut::Time;
            return code;
        }
        // A code of exactly the longest length is whole: only a byte beyond it cuts the code.
        if (code.bytes.size() >= limits.length) {
            code.cut = Cut::Length;
            return code;
        }
        code.bytes += static_cast<char>(byte);
    }
}

} // namespace serial

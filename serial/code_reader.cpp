#include "serial/code_reader.h"

#include <algorithm>

namespace serial {

namespace {

using std::chrono::milliseconds;

// While waiting for the first byte the line is read in slices of at most the gap; a gap of zero must
// not turn that into a busy loop.
constexpr milliseconds kShortestSlice{1};

} // namespace

std::string readCode(const ReadByte& read, ReadTimes times, const MonotonicClock& clock)
{
    const milliseconds wait = std::max(times.wait, milliseconds(0));
    const milliseconds gap = std::max(times.gap, milliseconds(0));
    const auto start = clock();
    std::string code;
    unsigned char byte = 0;

    for (;;) {
        const milliseconds left = wait - std::chrono::duration_cast<milliseconds>(clock() - start);
        if (left <= milliseconds(0))
            return code;
        const platform::SerialRead result = read(std::max(std::min(left, gap), kShortestSlice), byte);
        if (result == platform::SerialRead::Failed)
            return code;
        if (result == platform::SerialRead::Byte)
            break;
    }
    code += static_cast<char>(byte);

    while (code.size() < kMaxCodeLength && read(gap, byte) == platform::SerialRead::Byte)
        code += static_cast<char>(byte);
    return code;
}

} // namespace serial

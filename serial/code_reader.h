#pragma once
// Reads one scanned code: waits for its first byte, then takes bytes until the line stays silent.

#include "platform/serial_port.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace serial {

// One read of at most one byte within the time-out (the open port's readByte).
using ReadByte = std::function<platform::SerialRead(std::chrono::milliseconds timeout, unsigned char& byte)>;
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// Longer than any 2D code; a device that never falls silent cannot hold the host for ever.
inline constexpr std::size_t kMaxCodeLength = 65536;

struct ReadTimes {
    std::chrono::milliseconds wait; // for the first byte, from the start of the read
    std::chrono::milliseconds gap;  // of silence that ends the code
};

// The bytes of one code, empty when nothing came within the wait. A failed read ends the code with what
// was read before it. Negative times count as zero.
std::string readCode(const ReadByte& read, ReadTimes times,
                     const MonotonicClock& clock = std::chrono::steady_clock::now);

} // namespace serial

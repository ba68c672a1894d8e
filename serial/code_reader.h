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

struct ReadTimes {
    std::chrono::milliseconds wait; // for the first byte, from the start of the read
    std::chrono::milliseconds gap;  // of silence that ends the code
};

// A device that never falls silent cannot hold the host for ever. The longest 2D codes hold about 3 KB,
// which take 3 s at 9600 baud.
struct CodeLimits {
    std::size_t length = 65536;
    std::chrono::milliseconds time{10000}; // from the first byte
};

// Why a code ended before the line fell silent.
enum class Cut { None, Length, Time };

struct ScannedCode {
    std::string bytes; // empty when nothing came within the wait
    Cut cut = Cut::None;
};

// One code. A failed read ends it with what was read before it. Negative times count as zero. A code
// longer than the limit is cut to it (the byte past it is dropped).
ScannedCode readCode(const ReadByte& read, ReadTimes times,
                     const MonotonicClock& clock = std::chrono::steady_clock::now, CodeLimits limits = {});

} // namespace serial

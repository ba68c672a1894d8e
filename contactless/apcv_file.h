#pragma once
// The Vitale application of a phone or contactless medium (apCV): selecting it and its data file, and
// reading that file whole with READ BINARY. No reader here: the card is reached through the function
// handed in, so that the exchanges can be scripted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace contactless {

using Apdu = std::vector<std::uint8_t>;
// Sends one command and answers the card's response, status bytes included.
using Transmit = std::function<Apdu(const Apdu& command)>;
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// What one reading may take. A card that never ends its file (6C answers in turn, one byte per read) or
// answers ever more slowly would otherwise hold the host without end. The largest file READ BINARY can
// address (32 KB) takes 129 reads of 255 bytes; a phone answers each in milliseconds.
struct ReadLimits {
    std::size_t commands = 512;
    std::chrono::milliseconds time{15000};
};

// The file's bytes. Throws std::runtime_error naming the step that failed and the card's status, or the
// limit the reading reached; the limits are checked before each command, whose own wait is the reader's.
std::string readApcvFile(const Transmit& transmit, const MonotonicClock& now, ReadLimits limits = {});

} // namespace contactless

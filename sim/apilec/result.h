#pragma once
// What a simulated reader-library call answers: its return code and its error out-parameter.

#include <cstdint>

namespace sim::apilec {

struct Result {
    std::uint16_t returnCode = 0;
    std::uint16_t errorCode = 0;
};

// The simulator's own failures all return 65535 (the library's -1) with one of these error codes.
inline constexpr std::uint16_t kFailure = 65535;

enum class Error : std::uint16_t {
    UnknownSession = 1,
    WrongSessionKind = 2,
    BufferTooSmall = 3,
    BadArgument = 4,
    Timeout = 5,
    NoCard = 6,
    WrongPin = 7,
    UnknownEntry = 8,
    WrongCard = 9,
    Internal = 98,
    InvalidScenario = 99,
};

inline Result failure(Error error)
{
    return {kFailure, static_cast<std::uint16_t>(error)};
}

} // namespace sim::apilec

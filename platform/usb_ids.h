#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// The hexadecimal number right after the first `marker` in `text` ("VID_" in "USB\VID_0403&PID_6001"
// gives 0x0403); -1 when the marker or the number is missing or the number does not fit 32 bits.
std::int32_t hexNumberAfter(std::string_view text, std::string_view marker);

} // namespace platform

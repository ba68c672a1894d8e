#pragma once
// What every reader-library call is given besides its own arguments.

#include <cstdint>
#include <string>

namespace sc {

// The library's configuration folder: "api_lec" in the resources folder, ending with the directory
// separator, narrow in the system code page. Computed once.
const std::string& configurationDirectory();

// The reader family the sessions are opened on.
inline constexpr char kReaderKind[] = "eO SmartCard";

// The time-out of card insertion and removal: the parameter "apilec_Timeout", 10 when unset. Fails
// like the standard conversion when the parameter is not a number.
std::int32_t readerTimeout();

} // namespace sc

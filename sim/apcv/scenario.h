#pragma once
// What the virtual apCV card holds and how it behaves, read from a scenario file (sim/README.md).

#include "sim/common/countdown.h"

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim::apcv {

using Bytes = std::vector<std::uint8_t>;

// A response given instead of the file's content to READ BINARY at `offset` (and `expected`, when set).
struct ForcedRead {
    unsigned offset = 0;
    std::optional<unsigned> expected; // Ne as the card reads it: 1 to 256
    Bytes response;
    Countdown countdown;
};

struct Scenario {
    Bytes atr;
    std::string file;
    std::optional<Bytes> selectApplication; // the response to the right AID; default 90 00
    std::optional<Bytes> selectFile;        // the response once the application is selected; default 90 00
    // ISO 7816-4 ways of ending the file and answering selections, which some cards have.
    Bytes shortReadStatus{0x90, 0x00};   // of a read that gives fewer bytes than asked: the file's last chunk
    Bytes pastEndStatus{0x6B, 0x00};     // of a read at or past the file's end, without data
    bool fileControlInformation = false; // selections that ask for it get the file's control parameters
    std::vector<ForcedRead> reads;
    unsigned insertAfterMs = 0;
    std::optional<unsigned> removeAfterReads; // the first insertion ends after that many READ BINARY
    std::optional<unsigned> reinsertAfterMs;  // then the card comes back (else the program ends)
};

// Throws ScenarioError for anything invalid or unknown.
Scenario parseScenario(const Json::Value& root);

// "6A 82", "6a82": hexadecimal digits, blanks ignored.
Bytes hexBytes(const std::string& text, const std::string& where);
std::string hexText(const Bytes& bytes);

} // namespace sim::apcv

#pragma once
// Whether the expected Vitale card is in the Vitale reader, from MICA's presence check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mica {

// The layer a failing code comes from ("Mica", "GALSS" or "PCSC"); none when the call itself succeeded
// (0, 0x9000 and from 0xB000 up, which includes MICA's absence).
std::optional<std::string_view> failureSource(std::uint16_t code);

// Throws PluginException unless the code and card state say that the expected card is present.
void checkVitale(std::uint16_t code, unsigned char state);

// What MICA's presence check answered: its code and the card state (0 when MICA wrote none).
struct Presence {
    std::uint16_t code = 0;
    unsigned char state = 0;
};

// Calls MICA's presence check for the card with this serial number in the Vitale reader; nothing is
// classified.
Presence controlePresence(const std::string& serial, const std::string& vitaleResource);

// Asks MICA whether the card with this serial number is in the Vitale reader; throws PluginException
// when it is not, or when a reader layer failed.
void verifyVitale(const std::string& serial, const std::string& vitaleResource);

} // namespace mica

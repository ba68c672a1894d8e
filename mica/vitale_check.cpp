/*
 * Turns MICA's presence check into a verdict. controlePresence copies the expected serial into a
 * zero-padded buffer and calls the wrapper. verifyVitale logs the returned code and state and
 * hands them to checkVitale. checkVitale throws first for a code from a reader layer, then for a
 * state meaning a different, absent or unknown card; any other pair passes.
 */
#include "mica/vitale_check.h"

#include "core/plugin_exception.h"
#include "log/logger.h"
#include "mica/binding.h"
#include "mica/mica_api.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace mica {

std::optional<std::string_view> failureSource(std::uint16_t code)
{
    // 0xA00E gives "Mica" and 0x9001 gives "PCSC". 0x9000 falls between the ranges and gives none,
    // as do 0 and kNotAvailable (0xFFFF).
    if (code >= 0xA000 && code <= 0xAFFF)
        return "Mica";
    if (code >= 0x0001 && code <= 0x8FFF)
        return "GALSS";
    if (code >= 0x9001 && code <= 0x9FFF)
        return "PCSC";
    return std::nullopt;
}

void checkVitale(std::uint16_t code, unsigned char state)
{
    if (const auto source = failureSource(code))
        throw PluginException(fmt::format("Erreur PCSC: {1} (0x{0:x})", code, *source), code);
    switch (state) {
    case kStateDifferentCard:
        throw PluginException("Carte Vitale présente différente de l'entrée", state);
    case kStateNoCard:
        throw PluginException("Carte Vitale absente", state);
    case kStateUnknownCard:
        throw PluginException("Carte Vitale inconnue", state);
    default:
        break;
    }
}

Presence controlePresence(const std::string& serial, const std::string& vitaleResource)
{
    // MICA may write into the buffer, so it always has the room of a serial number.
    std::vector<char> buffer(std::max(kSerialBufferSize, serial.size() + 1), '\0');
    // Bytes after the serial stay zero and end it. An empty serial leaves the whole buffer zeroed,
    // which asks MICA for the serial of the card present.
    std::copy(serial.begin(), serial.end(), buffer.begin());
    Presence presence;
    // The state starts at 0, so an entry that writes nothing, as when the wrapper answers
    // kNotAvailable, leaves a state that checkVitale passes.
    presence.code = MICA_ControlePresenceCarteVitale(vitaleResource.c_str(), buffer.data(), &presence.state);
    return presence;
}

void verifyVitale(const std::string& serial, const std::string& vitaleResource)
{
    const Presence presence = controlePresence(serial, vitaleResource);
    logger::debug("Retour Mica: {0} (0x{0:x})", presence.code);
    // Cast so the state byte is formatted as a number rather than as a character.
    logger::debug("Etat vitale: {0} (0x{0:x})", static_cast<unsigned>(presence.state));
    checkVitale(presence.code, presence.state);
}

} // namespace mica

/*
 * Answers the MICA calls from a parsed scenario: the version text, the card in each reader
 * resource, and a signature of zero length. forcedCode is the only member that changes state; it
 * spends one use of a forced code per call.
 */
#include "sim/mica/mica_library.h"

#include "mica/mica_api.h"

#include <cstring>

namespace sim::mica {

MicaLibrary::MicaLibrary(const Json::Value& scenario) : scenario_(parseScenario(scenario)) {}

std::optional<std::uint16_t> MicaLibrary::forcedCode(const std::string& entryPoint)
{
    const auto it = scenario_.codes.find(entryPoint);
    // A listed code whose countdown gives no more uses no longer applies, and the library's own
    // answer stands.
    if (it == scenario_.codes.end() || !it->second.countdown.take())
        return std::nullopt;
    return it->second.code;
}

std::uint16_t MicaLibrary::lireVersion(char* version) const
{
    if (!version)
        return kBadVersionParameter;
    // The scenario keeps the text shorter than the buffer.
    std::memcpy(version, scenario_.version.c_str(), scenario_.version.size() + 1);
    return 0;
}

std::uint16_t MicaLibrary::controlePresence(const char* resource, char* serial, unsigned char* state) const
{
    if (!resource || !serial || !state)
        return kBadParameter;
    const auto it = scenario_.cards.find(resource);
    if (it == scenario_.cards.end()) {
        *state = ::mica::kStateNoCard;
        return 0;
    }
    const VitaleCard& card = it->second;
    // An empty serial asks which card is present and receives its number and state; a non-empty
    // one asks whether that card is there, and another card gives kStateDifferentCard.
    if (serial[0] == '\0') {
        // The scenario keeps the serial number shorter than the caller's buffer.
        std::memcpy(serial, card.serial.c_str(), card.serial.size() + 1);
        *state = card.state;
    } else {
        *state = card.serial == serial ? card.state : ::mica::kStateDifferentCard;
    }
    return 0;
}

std::uint16_t MicaLibrary::signature(const char* resource, const unsigned char* data, unsigned char* signature,
                                     std::uint32_t* signatureLength) const
{
    if (!resource || !data || !signature || !signatureLength)
        return kBadParameter;
    *signatureLength = 0;
    return 0;
}

} // namespace sim::mica

// The WS-Security header: the professional's signed CPS assertion and the patient's Vitale assertion.

#include "core/plugin_exception.h"
#include "core/reader_assignment.h"
#include "log/logger.h"
#include "mica/assertion_vitale.h"
#include "mica/vitale_check.h"
#include "teleservice/common.h"
#include "teleservice/xml_tree.h"

#include <vector>

namespace teleservice {

namespace {

// Room for the Vitale assertion besides its issuer: its fixed text is under 600 bytes.
constexpr std::size_t kVitaleAssertionRoom = 1024;

} // namespace

std::string Common::buildSecurity(bool includeVitale, const std::string& issuer, const std::string& serial)
{
    std::string security = "<oas:Security>";
    security += cpsAssertion();
    if (includeVitale)
        security += vitaleAssertion(issuer, serial);
    security += "</oas:Security>";
    return security;
}

std::string Common::cpsAssertion() { return signedCpsAssertion({}); }

std::string Common::vitaleAssertion(const std::string& issuer, const std::string& serial)
{
    const std::string& resource = core::readerAssignment().applied.vitale;
    const mica::Presence presence = mica::controlePresence(serial, resource);
    logger::debug("Ressource vitale: {}", resource);
    logger::debug("Retour Mica: {:x}", presence.code);
    logger::debug("Etat vitale: {:x}", static_cast<unsigned>(presence.state));
    logger::debug("Numéro de série à tester: {}", serial);
    mica::checkVitale(presence.code, presence.state);

    // The Vitale assertion is written by hand without escaping; inside the envelope the issuer must stay
    // text whatever it holds.
    const std::string escapedIssuer = escapedText(issuer);
    std::vector<char> output(kVitaleAssertionRoom + escapedIssuer.size(), '\0');
    if (const std::uint16_t code = mica::createAssertionVitale(resource, escapedIssuer, output); code != 0)
        throw PluginException("Impossible de créer une assertion Vitale ", code);
    return output.data();
}

} // namespace teleservice

#include "teleservice/security.h"

#include "core/plugin_exception.h"
#include "core/reader_assignment.h"
#include "log/logger.h"
#include "mica/assertion_vitale.h"
#include "mica/vitale_check.h"
#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace teleservice {

namespace {

// Room for the Vitale assertion besides its issuer: its fixed text is under 600 bytes.
constexpr std::size_t kVitaleAssertionRoom = 1024;

// The Vitale assertion comes as text, written by hand: it is read here once, and one that is not
// well-formed fails the command rather than leave a truncated header in a request that still looks whole.
void appendParsed(pugi::xml_node security, std::string_view text)
{
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(text.data(), text.size());
    if (!result)
        throw PluginException(
            fmt::format("En-tête de sécurité illisible : {} (octet {}).", result.description(), result.offset), -1);
    for (const pugi::xml_node node : parsed.children())
        security.append_copy(node);
}

void appendVitaleAssertion(pugi::xml_node security, const std::string& issuer, const std::string& serial)
{
    const std::string& resource = core::readerAssignment().applied.vitale;
    const mica::Presence presence = mica::controlePresence(serial, resource);
    logger::debug("Ressource vitale: {}", resource);
    logger::debug("Retour Mica: {:x}", presence.code);
    logger::debug("Etat vitale: {:x}", static_cast<unsigned>(presence.state));
    logger::debug("Numéro de série à tester: {}", serial);
    mica::checkVitale(presence.code, presence.state);

    // The issuer is written into the assertion without escaping; it must stay text whatever it holds.
    const std::string escapedIssuer = escapedText(issuer);
    std::vector<char> output(kVitaleAssertionRoom + escapedIssuer.size(), '\0');
    if (const std::uint16_t code = mica::createAssertionVitale(resource, escapedIssuer, output); code != 0)
        throw PluginException("Impossible de créer une assertion Vitale ", code);
    appendParsed(security, output.data());
}

} // namespace

void appendSecurity(pugi::xml_node header, const utils::json::ConstJsonRef& root, AssertionAmendment amendment,
                    const Collaborators& collaborators)
{
    // The key's presence asks for the Vitale assertion, whatever its value.
    const bool includeVitale = input::has(root, "Extras", "SerieVitaleRequis");
    const std::string serial = includeVitale ? input::requiredString(root, "Extras", "NumSerieVitale") : "";
    const std::string issuer = input::requiredString(root, "Extras", "Emetteur");

    pugi::xml_node security = header.append_child("oas:Security");
    collaborators.cpsAssertion(security, amendment ? assertion::Amendment(amendment) : assertion::Amendment());
    if (includeVitale)
        appendVitaleAssertion(security, issuer, serial);
}

} // namespace teleservice

// The envelope: its namespaces, the order of its header blocks and its serialisation.

#include "teleservice/common.h"

#include "core/plugin_exception.h"
#include "log/logger.h"
#include "teleservice/input.h"
#include "teleservice/namespaces.h"
#include "teleservice/uuid_text.h"
#include "teleservice/xml_tree.h"
#include "utils/time.h"

#include <fmt/format.h>

#include <sstream>

namespace teleservice {

// The time stamp is read once, when the object is built, so every later call to buildEnvelope
// carries the same time text.
Common::Common(Collaborators collaborators)
    : timestamp(utils::utcStamp("%FT%TZ", collaborators.clock())), collaborators_(std::move(collaborators))
{
}

// The input is copied, so the object does not depend on the caller's JSON after this call; it must
// be set before buildEnvelope, since every later step reads root().
void Common::setInput(const utils::json::JsonAbstract& json) { input = json.copy(); }

std::string Common::buildEnvelope()
{
    try {
        // InvalidValue holds only the offending value; memberPath searches the copied input for
        // it, so the message can name the member's whole path, or falls back to the exception's
        // own text when the value is not found.
        return buildDocument();
    } catch (const input::InvalidValue& invalid) {
        const auto path = input::memberPath(*input.get(), invalid.value());
        throw PluginException(path ? invalid.messageFor(*path) : invalid.what(), -1);
    }
}

std::string Common::buildDocument()
{
    // Resetting makes a second call start from an empty document instead of adding a second
    // envelope after the first.
    document.reset();
    pugi::xml_node envelope = document.append_child("soap:Envelope");
    declareNamespaces(envelope);
    logger::info("{}: Génération XML", serviceName);
    logger::info("# Header");
    pugi::xml_node header = envelope.append_child("soap:Header");

    // A service that clears withContexteBAM gets no insurance context at all; when present, it
    // comes first in the header, before the addressing blocks.
    if (withContexteBAM) {
        logger::info("## Contexte BAM");
        pugi::xml_node contexte = header.append_child("ctxbam:ContexteBAM");
        setAttribute(contexte, "Version", "01_02");
        logger::debug("Version: {}", contexte.attribute("Version").value());
        buildContexteBAM(contexte);
    }
    // A new identifier on every build, so two envelopes from the same object never share a
    // MessageID.
    const pugi::xml_node messageId = appendText(header, "add:MessageID", newIdentifier());
    logger::debug("MessageID: {}", messageId.text().get());
    appendText(header, "add:Action", action);
    logger::debug("Action: {}", action);
    logger::info("## Contexte LPS");
    pugi::xml_node contexteLps = header.append_child("ctxlps:ContexteLPS");
    setAttribute(contexteLps, "Version", "01_00");
    buildContexteLPS(contexteLps);

    // The key's presence asks for the Vitale assertion, whatever its value.
    const bool includeVitale = input::has(root(), "Extras", "SerieVitaleRequis");
    // The serial number is required only when the Vitale assertion is asked for, but the issuer is
    // required on every build, even without it.
    const std::string serial = includeVitale ? input::requiredString(root(), "Extras", "NumSerieVitale") : "";
    const std::string issuer = input::requiredString(root(), "Extras", "Emetteur");
    // buildSecurity is virtual, so a service can change the security text; whatever it returns
    // still has to parse as XML.
    appendSecurity(header, buildSecurity(includeVitale, issuer, serial));

    logger::info("# Body");
    // The body is appended only once the header is complete, and the document is serialised after
    // the body.
    buildBody(envelope.append_child("soap:Body"));
    return serialized();
}

void Common::declareNamespaces(pugi::xml_node envelope)
{
    declareNamespace(envelope, "soap", ns::kSoapEnvelope);
    declareNamespace(envelope, "add", ns::kAddressing);
    declareNamespace(envelope, "oas", ns::kSecext);
    declareNamespace(envelope, "saml", ns::kSamlAssertion);
    declareNamespace(envelope, "ctxlps", ns::kContexteLps);
    declareNamespace(envelope, "ctxbam", ns::kContexteBam);
}

// The security text is written by pieces; one that is not well-formed would leave a truncated header in
// a request that still looks whole, so it fails the command instead.
void Common::appendSecurity(pugi::xml_node header, const std::string& security)
{
    // The text is parsed into a separate document; its root element is then copied into the
    // header, and the temporary document is released on return.
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(security.data(), security.size());
    if (!result)
        throw PluginException(
            fmt::format("En-tête de sécurité illisible : {} (octet {}).", result.description(), result.offset), -1);
    header.append_copy(parsed.document_element());
}

// The identifier is built from the uuid collaborator, so a test can supply predictable
// identifiers.
std::string Common::newIdentifier() const { return makeUuidText(collaborators_.uuid); }

std::string Common::signedCpsAssertion(const assertion::Amendment& amend) { return collaborators_.cpsAssertion(amend); }

std::string Common::serialized() const
{
    std::ostringstream out;
    // format_raw adds no indentation or line breaks, so the text matches the tree exactly; the
    // empty indent string goes unused in this format.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

} // namespace teleservice

// The envelope: its namespaces, the order of its header blocks and its serialisation.

#include "teleservice/envelope.h"

#include "core/plugin_exception.h"
#include "core/seams.h"
#include "log/logger.h"
#include "teleservice/contexts.h"
#include "teleservice/input.h"
#include "teleservice/security.h"
#include "teleservice/uuid_text.h"
#include "teleservice/xml_tree.h"
#include "utils/time.h"

#include <pugixml.hpp>

#include <sstream>

namespace teleservice {

namespace {

void declareNamespaces(pugi::xml_node envelope, const Service& service)
{
    // The leading declarations come first, then the service's own, each list in its stored order.
    for (const auto& list : {service.leadingNamespaces, service.ownNamespaces})
        for (const Namespace& declared : list)
            declareNamespace(envelope, declared.prefix, declared.uri);
}

std::string serialized(const pugi::xml_document& document)
{
    std::ostringstream out;
    // Raw UTF-8 with no added whitespace, so the text matches the tree exactly.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

} // namespace

// The input is copied, and the time stamp is read once from core::now, so every call to build
// reuses it.
Envelope::Envelope(const Service& service, const utils::json::JsonAbstract& input, Collaborators collaborators)
    : service_(service), input_(input.copy()), timestamp_(utils::utcStamp("%FT%TZ", core::now())),
      collaborators_(std::move(collaborators))
{
}

std::string Envelope::build() const
{
    try {
        return buildDocument();
    } catch (const input::InvalidValue& invalid) {
        const auto path = input::memberPath(*input_.get(), invalid.value());
        throw PluginException(path ? invalid.messageFor(*path) : invalid.what(), -1);
    }
}

std::string Envelope::buildDocument() const
{
    const utils::json::ConstJsonRef root = input_.cref();
    // A local document on each call keeps build const and means two calls never share a tree.
    pugi::xml_document document;
    pugi::xml_node envelope = document.append_child("soap:Envelope");
    declareNamespaces(envelope, service_);
    logger::info("{}: Génération XML", service_.type);
    logger::info("# Header");
    pugi::xml_node header = envelope.append_child("soap:Header");
    // Header order: insurance context (possibly none), MessageID, Action, software context, then
    // security last.
    appendContexteBAM(header, service_.context, root, timestamp_);
    const pugi::xml_node messageId = appendText(header, "add:MessageID", makeUuidText());
    logger::debug("MessageID: {}", messageId.text().get());
    appendText(header, "add:Action", service_.action);
    logger::debug("Action: {}", service_.action);
    appendContexteLPS(header, root, timestamp_);
    // The security block gets the service's assertion amendment and the collaborators, so a test
    // can sign without a card.
    appendSecurity(header, root, service_.amendAssertion, collaborators_);

    logger::info("# Body");
    // The body receives the fixed time stamp but also a new reading of core::now, which is taken
    // at each build.
    service_.body(envelope.append_child("soap:Body"), {root, timestamp_, core::now()});
    return serialized(document);
}

} // namespace teleservice

/*
 * Extracts the WS-Addressing action from a SOAP envelope the host prepared. It parses the text
 * with pugixml and resolves namespace prefixes by hand, because pugixml keeps names as written.
 * Every check compares local names and resolved URIs, so any prefix is accepted. requestDumpFolder
 * then maps the action to a service row's type to choose the dump folder.
 */
#include "teleservice/request_action.h"

#include "teleservice/namespaces.h"
#include "teleservice/service.h"

#include <pugixml.hpp>

namespace teleservice {

namespace {

// The part after the first colon; an unprefixed name comes back whole.
std::string_view localName(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace of the element's name: its prefix's declaration on it or the nearest element above.
std::string_view namespaceOf(pugi::xml_node element)
{
    const std::string_view name = element.name();
    const auto colon = name.find(':');
    // An unprefixed name looks for the default declaration "xmlns", while "soap:Envelope" looks
    // for "xmlns:soap".
    const std::string declaration =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    // The walk climbs while it is on elements and stops at the document node, so an undeclared
    // prefix yields an empty view. The returned view points into the document and lives only as
    // long as it.
    for (pugi::xml_node at = element; at.type() == pugi::node_element; at = at.parent())
        if (const pugi::xml_attribute declared = at.attribute(declaration.c_str()))
            return declared.value();
    return {};
}

// The first child element matching both local name and namespace. An empty node in yields an empty
// node out, which lets calls be chained.
pugi::xml_node childOf(pugi::xml_node element, std::string_view local, std::string_view uri)
{
    for (const pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element && localName(child.name()) == local && namespaceOf(child) == uri)
            return child;
    return {};
}

std::string trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // Example: " urn:x\n" gives "urn:x"; text made only of blanks gives an empty string.
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

} // namespace

std::optional<std::string> requestAction(std::string_view envelope)
{
    pugi::xml_document document;
    if (!document.load_buffer(envelope.data(), envelope.size()))
        return std::nullopt;
    const pugi::xml_node root = document.document_element();
    if (localName(root.name()) != "Envelope" || namespaceOf(root) != ns::kSoapEnvelope)
        return std::nullopt;
    // A missing Header gives the inner childOf an empty node, so the second lookup finds no Action
    // and returns none.
    const pugi::xml_node action = childOf(childOf(root, "Header", ns::kSoapEnvelope), "Action", ns::kAddressing);
    if (!action)
        return std::nullopt;
    return trimmed(action.child_value());
}

std::string requestDumpFolder(std::string_view envelope)
{
    const auto action = requestAction(envelope);
    // An unparsable request, one without an action, or an action no row has all fall back to
    // kOtherRequestsFolder.
    const Service* service = action ? findServiceByAction(*action) : nullptr;
    return service ? std::string(service->type) : kOtherRequestsFolder;
}

} // namespace teleservice

#include "xml/exc_c14n.h"

#include "xml/names.h"

#include <set>
#include <string>

namespace xml {

namespace {

// The prefixes an element uses itself: its own (the default namespace, "", when it has none) and
// those of its prefixed attributes. The xml prefix needs no declaration.
std::set<std::string, std::less<>> visiblyUsedPrefixes(pugi::xml_node element)
{
    std::set<std::string, std::less<>> used{std::string(prefixOf(element.name()))};
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        if (!isNamespaceDeclaration(name) && !prefixOf(name).empty())
            used.emplace(prefixOf(name));
    }
    used.erase("xml");
    return used;
}

} // namespace

void ExcC14N::processElement(pugi::xml_node element)
{
    const auto used = visiblyUsedPrefixes(element);
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;) {
        const pugi::xml_attribute next = attribute.next_attribute();
        if (isNamespaceDeclaration(attribute.name()) && !used.contains(declaredPrefix(attribute.name())))
            element.remove_attribute(attribute);
        attribute = next;
    }
    for (const std::string& prefix : used) {
        const std::string name = declarationName(prefix);
        if (element.attribute(name.c_str()))
            continue;
        auto uri = namespaceUri(prefix);
        if (!uri && prefix.empty())
            uri = std::string();
        if (uri)
            element.append_attribute(name.c_str()).set_value(uri->c_str());
    }
    C14N::processElement(element);
}

} // namespace xml

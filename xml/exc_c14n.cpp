#include "xml/exc_c14n.h"

#include "xml/names.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

namespace {

// The prefixes an element uses itself: its own (the default namespace, "", when it has none) and
// those of its prefixed attributes, each once. The xml prefix needs no declaration. The views point into
// the element's names, which outlive the element's processing.
void visiblyUsedPrefixes(pugi::xml_node element, std::vector<std::string_view>& used)
{
    used.assign(1, prefixOf(element.name()));
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        if (!isNamespaceDeclaration(name) && !prefixOf(name).empty())
            used.push_back(prefixOf(name));
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::erase(used, "xml");
}

} // namespace

void ExcC14N::processElement(pugi::xml_node element)
{
    visiblyUsedPrefixes(element, used_);
    const auto& used = used_;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;) {
        const pugi::xml_attribute next = attribute.next_attribute();
        if (isNamespaceDeclaration(attribute.name()) &&
            !std::binary_search(used.begin(), used.end(), declaredPrefix(attribute.name())))
            element.remove_attribute(attribute);
        attribute = next;
    }
    for (const std::string_view prefix : used) {
        const std::string name = declarationName(prefix);
        if (element.attribute(name.c_str()))
            continue;
        static const std::string noNamespace;
        const std::string* uri = namespaceUri(prefix);
        if (!uri && prefix.empty())
            uri = &noNamespace;
        // One an enclosing element already wrote would only be removed again.
        if (uri && !isRedundantDeclaration(name, *uri))
            element.append_attribute(name.c_str()).set_value(uri->c_str());
    }
    C14N::processElement(element);
}

} // namespace xml

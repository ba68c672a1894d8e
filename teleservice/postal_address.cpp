/*
 * Builds one address element whose children carry the caller's prefix, adding each member only
 * when `read` returns a value.
 */
#include "teleservice/postal_address.h"

#include "teleservice/xml_tree.h"

namespace teleservice {

void appendPostalAddress(pugi::xml_node parent, const std::string& prefix, const char* element,
                         const utils::json::ConstJsonRef& address, OptionalReader read)
{
    pugi::xml_node node = parent.append_child((prefix + element).c_str());
    // This list fixes the element order in the request; a member the reader returns none for
    // leaves no empty element.
    for (const char* member : {"PointRemise", "Complement", "NomVoie", "CodePostal", "Localite"})
        appendOptional(node, (prefix + member).c_str(), read(address, member));
}

} // namespace teleservice

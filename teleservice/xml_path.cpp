/*
 * Walks answer XML by literal element names, one "/"-separated step at a time. findPath passes the
 * result of that walk to required, which throws the path error when the walk ended on an empty
 * node, while hasPath only reports whether it did.
 */
#include "teleservice/xml_path.h"

#include <stdexcept>
#include <string_view>

namespace teleservice {

namespace {

// The element the path leads to, or an empty node.
pugi::xml_node follow(pugi::xml_node element, std::string_view path)
{
    // An empty node ends the loop, so a step that fails stops the walk and that empty node is
    // returned.
    while (element) {
        const auto slash = path.find('/');
        // With no slash, substr(0, npos) takes the rest as the last step. Example: "a/b" steps to
        // "a", then to "b", then stops.
        element = childNamed(element, path.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return element;
}

} // namespace

pugi::xml_node findPath(pugi::xml_node element, std::string_view path) { return required(follow(element, path), path); }

pugi::xml_node required(pugi::xml_node found, std::string_view path)
{
    if (!found)
        throw std::runtime_error("Paramètre XML : Valeur " + std::string(path) + " manquante ou non trouve.");
    return found;
}

bool hasPath(pugi::xml_node element, std::string_view path) { return static_cast<bool>(follow(element, path)); }

// The comparison is exact and keeps prefixes, so "Date" does not match "ns3:Date"; non-element
// children are skipped.
pugi::xml_node childNamed(pugi::xml_node element, std::string_view name)
{
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    }
    return {};
}

std::string textOf(pugi::xml_node element) { return element.text().get(); }

} // namespace teleservice

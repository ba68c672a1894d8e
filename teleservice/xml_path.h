#pragma once
// Reading an answer by element names as written, prefixes included ("ns3:Date"): no namespace is
// resolved. A path is names separated by "/", each step going to the first child element of that name.

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace teleservice {

// Throws std::runtime_error "Paramètre XML : Valeur PATH manquante ou non trouve." when a step finds
// nothing.
pugi::xml_node findPath(pugi::xml_node element, std::string_view path);
bool hasPath(pugi::xml_node element, std::string_view path);
// The first child element of that name, or an empty node.
pugi::xml_node childNamed(pugi::xml_node element, std::string_view name);
// The element's text, empty for a missing element or one without text.
std::string textOf(pugi::xml_node element);
// The same text where the document holds it.
inline const char* textIn(pugi::xml_node element) { return element.text().get(); }

// The node found by the path, or the path error of findPath when none was.
pugi::xml_node required(pugi::xml_node found, std::string_view path);

// The first child element of each name, as childNamed gives them, in one pass over the children.
template <std::size_t N>
std::array<pugi::xml_node, N> firstChildren(pugi::xml_node element, const std::array<const char*, N>& names)
{
    std::array<pugi::xml_node, N> found{};
    std::size_t missing = N;
    for (pugi::xml_node child = element.first_child(); child && missing > 0; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        for (std::size_t i = 0; i < N; ++i) {
            if (!found[i] && std::strcmp(child.name(), names[i]) == 0) {
                found[i] = child;
                --missing;
                break;
            }
        }
    }
    return found;
}

} // namespace teleservice

#pragma once
// Reading an answer by element names as written, prefixes included ("ns3:Date"): no namespace is
// resolved. A path is names separated by "/", each step going to the first child element of that name.

#include <pugixml.hpp>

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
// The node found by the path, or the path error of findPath when none was.
pugi::xml_node required(pugi::xml_node found, std::string_view path);

} // namespace teleservice

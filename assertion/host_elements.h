#pragma once
// The host's own content for the plug-in's assertion (command 10).

#include <pugixml.hpp>

#include <string>

namespace assertion {

// Merges the child elements of the host's XML text, whose root is "Assertion", into `assertion`: an
// element whose name the assertion already has for a child gives copies of its children to that child;
// any other element is copied whole at the end. The attributes of the host's root are not taken, except
// the namespace prefixes the copies use, which the copies declare themselves. A text that is not
// well-formed gives what could be read of it.
void mergeHostElements(pugi::xml_node assertion, const std::string& hostText);

} // namespace assertion

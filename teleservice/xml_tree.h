#pragma once
// Small steps of building a request tree with pugixml: elements with a text, optional ones, attributes and
// namespace declarations. Texts and values are escaped when the document is written.

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace teleservice {

pugi::xml_node appendText(pugi::xml_node parent, const char* name, const std::string& text);
// Nothing when there is no text.
void appendOptional(pugi::xml_node parent, const char* name, const std::optional<std::string>& text);

void setAttribute(pugi::xml_node element, const char* name, const std::string& value);
// Nothing when there is no value.
void setOptionalAttribute(pugi::xml_node element, const char* name, const std::optional<std::string>& value);

// A text as element content in XML written by hand: "&", "<" and ">" escaped.
std::string escapedText(std::string_view text);

// The attribute "xmlns:" + prefix.
void declareNamespace(pugi::xml_node element, const char* prefix, const char* uri);

} // namespace teleservice

/*
 * Small pugixml helpers for building request elements and attributes. Each optional variant adds
 * nothing when its value is absent. escapedText covers text that is spliced into XML written by
 * hand rather than set through pugixml.
 */
#include "teleservice/xml_tree.h"

namespace teleservice {

pugi::xml_node appendText(pugi::xml_node parent, const char* name, const std::string& text)
{
    pugi::xml_node element = parent.append_child(name);
    // pugixml escapes the text when the document is written out, so callers pass it raw.
    element.text().set(text.c_str());
    return element;
}

void appendOptional(pugi::xml_node parent, const char* name, const std::optional<std::string>& text)
{
    if (text)
        appendText(parent, name, *text);
}

void setAttribute(pugi::xml_node element, const char* name, const std::string& value)
{
    element.append_attribute(name).set_value(value.c_str());
}

void setOptionalAttribute(pugi::xml_node element, const char* name, const std::optional<std::string>& value)
{
    if (value)
        setAttribute(element, name, *value);
}

// Only &, < and > are replaced and quotes stay as they are, so the result suits element text.
// Example: "A&B<1>" becomes "A&amp;B&lt;1&gt;".
std::string escapedText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void declareNamespace(pugi::xml_node element, const char* prefix, const char* uri)
{
    element.append_attribute((std::string("xmlns:") + prefix).c_str()).set_value(uri);
}

} // namespace teleservice

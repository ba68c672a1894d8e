#pragma once
// Canonical XML of a whole document, written by the XML library with the canonical form's escapes.
// The canonicaliser parses its own copy of the text, rewrites it in place (comments, CDATA sections,
// namespace declarations, attribute order) and prints it. C14N keeps every declaration that is not
// redundant (the inclusive form); ExcC14N narrows that to the prefixes each element uses.

#include "xml/namespace_stack.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace xml {

class C14N {
public:
    explicit C14N(std::size_t maxNamespaceFrames = NamespaceStack::unlimited());
    virtual ~C14N() = default;
    C14N(const C14N&) = delete;
    C14N& operator=(const C14N&) = delete;

    // Parses with the library's default options plus whitespace-only texts; text that does not parse
    // leaves what was read.
    void load(std::string_view text);

    // Canonicalises the loaded document and prints it with the indentation and the library's format
    // flags (pass pugi::format_raw); elements always get a start and an end tag, never a declaration.
    // Throws std::length_error "list too long" past the namespace-frame limit.
    std::string canonicalize(const pugi::char_t* indent, unsigned int flags);

protected:
    // Rewrites one element's namespace declarations and puts its attributes in canonical order.
    virtual void processElement(pugi::xml_node element);
    // Whether a namespace declaration adds nothing to what the enclosing elements already write.
    virtual bool isRedundant(const pugi::xml_attribute& declaration) const;
    // The same for a declaration not written on the element (yet).
    bool isRedundantDeclaration(const std::string& name, std::string_view value) const;

    // The namespace a prefix ("" for the default one) is bound to at the element being processed, or
    // null; valid while the element is processed.
    const std::string* namespaceUri(std::string_view prefix) const;

private:
    void treePass();
    // Processes an element and records its declarations; true when a frame was pushed for it.
    bool enterElement(pugi::xml_node element);
    void orderAttributes(pugi::xml_node element) const;

    pugi::xml_document document_;
    std::size_t loadedBytes_ = 0; // the canonical text is about as long
    NamespaceStack namespaces_;
};

} // namespace xml

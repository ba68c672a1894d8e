#pragma once
// Splitting XML names at their colon: namespace declarations ("xmlns", "xmlns:p") and qualified names
// ("p:local"). Any character an XML name allows may appear on either side.

#include <cstring>
#include <string>
#include <string_view>

namespace xml {

// The namespace the "xml" prefix is bound to without any declaration.
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// "xmlns" itself or "xmlns:" followed by a prefix.
bool isNamespaceDeclaration(std::string_view attributeName);
// The same for the XML library's names, without measuring them first.
inline bool isNamespaceDeclaration(const char* attributeName)
{
    return std::strncmp(attributeName, "xmlns", 5) == 0 &&
           (attributeName[5] == '\0' || (attributeName[5] == ':' && attributeName[6] != '\0'));
}

// The prefix a declaration binds: "" for "xmlns", "p" for "xmlns:p". Only for declarations.
std::string_view declaredPrefix(std::string_view declarationName);

// The declaration name binding a prefix: "xmlns" for "", "xmlns:p" for "p".
inline std::string declarationName(std::string_view prefix)
{
    return prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
}

// "p" for "p:local", "" for a name without a colon.
std::string_view prefixOf(std::string_view qualifiedName);
// "local" for "p:local", the whole name without a colon.
std::string_view localNameOf(std::string_view qualifiedName);

} // namespace xml

#include "xml/names.h"

namespace xml {

namespace {

constexpr std::string_view kXmlns = "xmlns";

} // namespace

bool isNamespaceDeclaration(std::string_view attributeName)
{
    return attributeName == kXmlns ||
           (attributeName.size() > kXmlns.size() + 1 && attributeName.starts_with("xmlns:"));
}

std::string_view declaredPrefix(std::string_view declarationName)
{
    return declarationName == kXmlns ? std::string_view() : declarationName.substr(kXmlns.size() + 1);
}

std::string_view prefixOf(std::string_view qualifiedName)
{
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
}

std::string_view localNameOf(std::string_view qualifiedName)
{
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

} // namespace xml

/*
 * Judges XML acceptance for tests. libxml2WellFormed parses the bytes in memory with libxml2.
 * refusedOnPurpose uses plain text checks to spot the inputs the reader turns down by design.
 * refusalAgrees accepts a refusal when either of the two holds.
 */
#include "tests/support/xml_oracle.h"

#include <libxml/parser.h>

#include <cctype>
#include <string>

namespace testing_support {

bool libxml2WellFormed(std::string_view document)
{
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    // NONET keeps libxml2 off the network and the other two flags stop it from printing, so the
    // verdict comes only from the result.
    xmlDocPtr parsed = xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()), nullptr,
                                         nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A tree must come back and the context must still say well-formed.
    const bool wellFormed = parsed && context->wellFormed;
    xmlFreeDoc(parsed);
    xmlFreeParserCtxt(context);
    return wellFormed;
}

bool refusedOnPurpose(std::string_view document)
{
    if (document.find("<!DOCTYPE") != std::string_view::npos)
        return true;
    const auto unsignedAt = [&](std::size_t i) { return static_cast<unsigned char>(document[i]); };
    if (document.size() >= 2 && ((unsignedAt(0) == 0xFE && unsignedAt(1) == 0xFF) ||
                                 (unsignedAt(0) == 0xFF && unsignedAt(1) == 0xFE)))
        return true;
    // A zero in either of the first two bytes marks UTF-16 or UTF-32 text that has no byte order
    // mark.
    if (document.size() >= 2 && (document[0] == '\0' || document[1] == '\0'))
        return true;
    const auto declarationEnd = document.find("?>");
    if (!document.starts_with("<?xml") || declarationEnd == std::string_view::npos)
        return false;
    const std::string_view declaration = document.substr(0, declarationEnd);
    const auto encoding = declaration.find("encoding");
    if (encoding == std::string_view::npos)
        return false;
    // The rest is upper-cased so that utf-8 matches too; any other encoding named, e.g.
    // ISO-8859-1, is refused.
    std::string rest(declaration.substr(encoding));
    for (char& c : rest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return rest.find("UTF-8") == std::string::npos;
}

bool refusalAgrees(std::string_view document) { return !libxml2WellFormed(document) || refusedOnPurpose(document); }

} // namespace testing_support

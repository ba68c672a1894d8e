#pragma once
// libxml2 as an independent judge of the plug-in's strict XML reader: what it calls well-formed, and whether
// a refusal of the plug-in's is one it makes too.

#include <string_view>

namespace xml {
class NotWellFormed;
}

namespace testing_support {

// libxml2's verdict on the bytes, without the network or namespaces' own errors.
bool libxml2WellFormed(std::string_view document);

// What the plug-in refuses on purpose though XML allows it: a document type declaration, another encoding
// than UTF-8 (declared, or UTF-16 and UTF-32 by their first bytes).
bool refusedOnPurpose(std::string_view document);

// A refusal the plug-in may make: libxml2 refuses the document too, or it is refused on purpose.
bool refusalAgrees(std::string_view document);

} // namespace testing_support

#pragma once
// The signed CPS assertion as the commands answer it: built from the card's signature certificate,
// signed by the card, its signature checked with the certificate's key, printed without indentation or
// XML declaration.

#include <pugixml.hpp>

#include <functional>
#include <string>

namespace assertion {

// Command 10: the plug-in's own assertion with the host's elements merged in (see mergeHostElements),
// on the process-wide card session, which is re-created with the stored code when there is none.
std::string signedOwnAssertion(const std::string& hostElements);

// Command 14: the template's assertion, on the process-wide card session, opened when it is not and
// logged in when it is not and a valid code is stored.
std::string signedTemplateAssertion(const std::string& templateText);

// Changes the built assertion (its root element) before it is signed.
using Amendment = std::function<void(pugi::xml_node assertion)>;

// The teleservice requests: the plug-in's own assertion, amended when an amendment is given, on the
// process-wide card session, opened and logged in as for command 14; appended to `parent` as it was
// signed (its tree, never its text read back).
void appendSignedRequestAssertion(pugi::xml_node parent, const Amendment& amend = {});

} // namespace assertion

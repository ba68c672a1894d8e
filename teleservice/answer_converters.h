#pragma once
// What command 5 answers for the insurer's reply, as each service's row says.

#include <string>

namespace teleservice {

// The reply as it came, XML declaration and SOAP faults included.
std::string answerAsReceived(std::string& reply);

// HRI's reply converted to JSON by HRIConverter and written by the JSON library's default stream writer.
// Only a whole document is converted: PluginException (code -1) "La réponse HRI n'est pas un document XML
// complet (...)" for a reply that does not parse; then the converter's own failures.
std::string answerHriAsJson(std::string& reply);

} // namespace teleservice

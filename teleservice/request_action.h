#pragma once
// The WS-Addressing action of a SOAP 1.2 request the host prepared (command 15), which says the service it
// asks: soap:Envelope/soap:Header/wsa:Action, whatever the prefixes, the namespaces checked.

#include <optional>
#include <string>
#include <string_view>

namespace teleservice {

// The action's text without surrounding white space; none when the request has none or does not parse.
std::optional<std::string> requestAction(std::string_view envelope);

// The dump folder of command 15's exchange: the service's type when a row has the request's action, else
// kOtherRequestsFolder.
inline constexpr const char* kOtherRequestsFolder = "SendSoap";
std::string requestDumpFolder(std::string_view envelope);

} // namespace teleservice

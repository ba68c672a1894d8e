#pragma once
// An answer outside 2xx is the insurer's only when it is a SOAP envelope (a SOAP fault comes with 500 and
// is the answer). A redirection, a 401 or a proxy's or server's error page is not: given to the host as
// "ok", it would pass for the insurer's word.

#include <optional>
#include <string>
#include <string_view>

namespace transport {

// Whether the text is an XML document whose root is a SOAP 1.2 (or 1.1) Envelope.
bool isSoapEnvelope(std::string_view body);

// The refusal of an answer of status `status` whose (decoded) body is no SOAP envelope, naming the status
// (and the address a redirection points to); none for an answer in 2xx or a SOAP envelope.
std::optional<std::string> foreignAnswerRefusal(long status, std::string_view headerText, std::string_view body);

} // namespace transport

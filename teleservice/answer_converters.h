#pragma once
// What command 5 answers for the insurer's reply, as each service's row says: the reply as received, or
// HRI's as JSON text (hri/answer_json.h). Either is refused when it is not a well-formed XML document in
// UTF-8 (teleservice/answer_check.h).

#include <string>

namespace teleservice {

// The reply as it came, XML declaration and SOAP faults included.
std::string answerAsReceived(std::string& reply);
// HRI's JSON text; the reply is not needed afterwards.
std::string answerAsHriJson(std::string& reply);

} // namespace teleservice

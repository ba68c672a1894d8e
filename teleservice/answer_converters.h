#pragma once
// What command 5 answers for the insurer's reply, as each service's row says: the reply as received here,
// HRI's as JSON text by `hriAnswerJson` (teleservice/hri_converter.h).

#include <string>

namespace teleservice {

// The reply as it came, XML declaration and SOAP faults included.
std::string answerAsReceived(std::string& reply);

} // namespace teleservice

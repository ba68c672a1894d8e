#include "teleservice/answer_converters.h"

#include <utility>

namespace teleservice {

std::string answerAsReceived(std::string& reply) { return std::move(reply); }

} // namespace teleservice

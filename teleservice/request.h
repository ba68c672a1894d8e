#pragma once
// The request of a teleservice as the host's input describes it, ready to be answered (command 11) or
// posted (command 5). Nothing here sends anything.

#include "teleservice/collaborators.h"
#include "teleservice/service.h"
#include "utils/json/json.h"

#include <string>

namespace teleservice {

struct Request {
    const Service* service = nullptr; // the row "Extras" / "Kavo" names
    std::string envelope;             // the whole SOAP request
};

// Chooses the service, hands it the input and builds its envelope, signed with the card and, when asked,
// with the Vitale assertion.
Request buildRequest(const utils::json::JsonAbstract& input, const Collaborators& collaborators = {});

} // namespace teleservice

#pragma once
// The SOAP 1.2 envelope of a teleservice request: the insurance context (ContexteBAM), the WS-Addressing
// headers, the software context (ContexteLPS) and the WS-Security header with the professional's signed
// CPS assertion and, on request, the patient's Vitale assertion, then the service's body. What differs
// from one service to the next comes from its row (teleservice/service.h).

#include "teleservice/collaborators.h"
#include "teleservice/service.h"
#include "utils/json/json.h"

#include <string>

namespace teleservice {

class Envelope {
public:
    // Keeps a copy of the host's input and the request's time stamp: now (the process's clock), in UTC at
    // whole seconds, "%FT%TZ".
    Envelope(const Service& service, const utils::json::JsonAbstract& input, Collaborators collaborators = {});

    // The whole request as UTF-8 text, built again from scratch on every call: the same time stamp, new
    // identifiers and assertions. An input value the request cannot carry fails with PluginException
    // naming the member by its whole path.
    std::string build() const;

private:
    std::string buildDocument() const;

    const Service& service_;
    utils::json::JsonValue input_;
    std::string timestamp_;
    Collaborators collaborators_;
};

} // namespace teleservice

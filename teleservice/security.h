#pragma once
// The WS-Security header, the last block of the request header.

#include "teleservice/collaborators.h"
#include "teleservice/service.h"
#include "utils/json/json.h"

#include <pugixml.hpp>

namespace teleservice {

// oas:Security holding the professional's signed assertion (amended first when the service has an
// amendment), then the patient's Vitale assertion when the input holds "Extras" / "SerieVitaleRequis",
// whatever its value. The Vitale assertion comes once MICA found the card of "Extras" / "NumSerieVitale" in
// the Vitale reader; PluginException with MICA's code or the card state otherwise.
void appendSecurity(pugi::xml_node header, const utils::json::ConstJsonRef& root, AssertionAmendment amendment,
                    const Collaborators& collaborators);

} // namespace teleservice

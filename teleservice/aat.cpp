// The three reference-data requests of the AAT family: the same envelope, no patient data.

#include "teleservice/bodies.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

void appendVersionsReferentielRequest(pugi::xml_node body, const BodyInput&)
{
    body.append_child("cer:GetVersionsReferentielRequest");
}

// The filter is fixed, whatever the input.
void appendListeMotifsRequest(pugi::xml_node body, const BodyInput&)
{
    appendText(body.append_child("cer:GetListeMotifsRequest"), "CodeFiltre", "12");
}

void appendDureesIndicativesRequest(pugi::xml_node body, const BodyInput&)
{
    body.append_child("cer:GetDureesIndicativesRequest");
}

} // namespace teleservice

#pragma once
// The beneficiary's family name and usual name of the AAT4 and ATMP bodies.

#include "utils/json/json.h"

#include <pugixml.hpp>

namespace teleservice {

// From the JSON texts "Nom_naissance" and "Nom" of the beneficiary object: the birth name, else the usual
// name, as the family name; the usual name follows when both exist and differ. PluginException (code -1)
// when neither exists: such a request has no family name.
void appendFamilyNames(pugi::xml_node parent, const char* familyElement, const char* usageElement,
                       const utils::json::ConstJsonRef& beneficiaire);

} // namespace teleservice

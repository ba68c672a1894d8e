#pragma once
// The two contexts of the request header: insurance (ctxbam:ContexteBAM) and software
// (ctxlps:ContexteLPS). Each draws its identifier from makeUuidText.

#include "teleservice/service.h"
#include "utils/json/json.h"

#include <pugixml.hpp>

#include <string>

namespace teleservice {

// The insurance context of that form, Version "01_02"; nothing for ContextForm::None.
void appendContexteBAM(pugi::xml_node header, ContextForm form, const utils::json::ConstJsonRef& root,
                       const std::string& timestamp);
// The software context, Version "01_00".
void appendContexteLPS(pugi::xml_node header, const utils::json::ConstJsonRef& root, const std::string& timestamp);

} // namespace teleservice

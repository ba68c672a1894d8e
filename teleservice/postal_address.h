#pragma once
// The postal address of the AAT4 and ATMP bodies.

#include "utils/json/json.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace teleservice {

using OptionalReader = std::optional<std::string> (*)(const utils::json::ConstJsonRef&, std::string_view);

// Appends `element` holding, each when present and in this order, the prefix's "PointRemise",
// "Complement", "NomVoie", "CodePostal" and "Localite" from the members of the same names, read with
// `read`.
void appendPostalAddress(pugi::xml_node parent, const std::string& prefix, const char* element,
                         const utils::json::ConstJsonRef& address, OptionalReader read);

} // namespace teleservice

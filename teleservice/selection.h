#pragma once
// Choosing the teleservice from the input's "Extras" / "Kavo" text.

#include "teleservice/service.h"
#include "utils/json/json.h"

#include <string>

namespace teleservice {

// The type text of "Extras" / "Kavo"; PluginException (code -1) when the input names none.
std::string readTeleserviceType(const utils::json::JsonAbstract& input);

// The row of the service the type text names, compared byte for byte. PluginException (code -1) for an
// empty or unknown text.
const Service& selectTeleservice(const std::string& type);

} // namespace teleservice

#pragma once
// Choosing the teleservice from the input's "Extras" / "Kavo" text.

#include "teleservice/collaborators.h"
#include "teleservice/common.h"
#include "utils/json/json.h"

#include <memory>
#include <string>

namespace teleservice {

// The type text of "Extras" / "Kavo"; PluginException (code -1) when the input names none.
std::string readTeleserviceType(const utils::json::JsonAbstract& input);

// A new object of the service the type text names, compared byte for byte. PluginException (code -1) for
// an empty or unknown text.
std::unique_ptr<Common> createTeleservice(const std::string& type, const Collaborators& collaborators = {});

} // namespace teleservice

#include "teleservice/selection.h"

#include "core/plugin_exception.h"
#include "log/logger.h"
#include "teleservice/input.h"

#include <fmt/format.h>

namespace teleservice {

namespace {

bool isObjectOrNull(const Json::Value* value) { return value->isObject() || value->isNull(); }

} // namespace

std::string readTeleserviceType(const utils::json::JsonAbstract& input)
{
    // An input or "Extras" that is no object names no service either.
    const utils::json::ConstJsonRef root = input.cref();
    const auto extras = isObjectOrNull(root.get()) ? root.find("Extras") : std::nullopt;
    const auto kavo = extras && isObjectOrNull(extras->get()) ? extras->find("Kavo") : std::nullopt;
    if (!kavo)
        // The backslashes belong to the message itself: the answer shows them escaped.
        throw PluginException(R"(Le type de Kavo n'est pas precisé dans \"Extras/Kavo\")", -1);
    return input::textOf(*kavo, "Extras/Kavo");
}

const Service& selectTeleservice(const std::string& type)
{
    if (type.empty())
        throw PluginException("Service Kavo non renseigné dans \"Extras/Kavo\"", -1);
    const Service* service = findService(type);
    if (!service)
        throw PluginException(fmt::format("Ce téléservice n'existe pas ou n'est pas implémenté ({}) ", type), -1);
    logger::info("Kavo selectionné {}, validité : {}", type, "bon");
    return *service;
}

} // namespace teleservice

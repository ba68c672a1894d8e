/*
 * Picks the teleservice class from the input's "Extras"/"Kavo" text. readTeleserviceType pulls
 * that text out, and createTeleservice compares it byte for byte with a table of nine names. A
 * matching name gets a new object that carries the collaborators.
 */
#include "teleservice/factory.h"

#include "core/plugin_exception.h"
#include "log/logger.h"
#include "teleservice/aat.h"
#include "teleservice/ald.h"
#include "teleservice/atmp.h"
#include "teleservice/dmt.h"
#include "teleservice/hri.h"
#include "teleservice/imt.h"
#include "teleservice/input.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

namespace teleservice {

namespace {

using Factory = std::unique_ptr<Common> (*)(const Collaborators&);

// One instantiation per class gives each table row a plain function pointer, so the table can be
// constexpr.
template <typename Service>
std::unique_ptr<Common> make(const Collaborators& collaborators)
{
    return std::make_unique<Service>(collaborators);
}

// The search is linear and stops at the first name equal to the type, so case or spacing
// differences match nothing.
constexpr std::array<std::pair<std::string_view, Factory>, 9> kServices = {{
    {"DMT", make<DMT>},
    {"IMT", make<IMT>},
    {"ALD", make<ALD>},
    {"HRI", make<HRI>},
    {"AAT1", make<AAT1>},
    {"AAT2", make<AAT2>},
    {"AAT3", make<AAT3>},
    {"AAT4", make<AAT4>},
    {"ATMP", make<ATMP>},
}};

// A null value goes on to find just like an object does; any other kind of value stops the lookup.
bool isObjectOrNull(const Json::Value* value) { return value->isObject() || value->isNull(); }

} // namespace

std::string readTeleserviceType(const utils::json::JsonAbstract& input)
{
    // An input or "Extras" that is no object names no service either.
    const utils::json::ConstJsonRef root = input.cref();
    const auto extras = isObjectOrNull(root.get()) ? root.find("Extras") : std::nullopt;
    // A missing input object, "Extras" or "Kavo" all end as an empty optional, so they all give
    // the same message.
    const auto kavo = extras && isObjectOrNull(extras->get()) ? extras->find("Kavo") : std::nullopt;
    if (!kavo)
        // The backslashes belong to the message itself: the answer shows them escaped.
        throw PluginException(R"(Le type de Kavo n'est pas precisé dans \"Extras/Kavo\")", -1);
    // The path text is passed along so that a value that is no text can be reported under
    // "Extras/Kavo".
    return input::textOf(*kavo, "Extras/Kavo");
}

std::unique_ptr<Common> createTeleservice(const std::string& type, const Collaborators& collaborators)
{
    // An empty type is rejected before the search, with a message of its own.
    if (type.empty())
        throw PluginException("Service Kavo non renseigné dans \"Extras/Kavo\"", -1);
    for (const auto& [name, factory] : kServices) {
        if (name == type) {
            auto service = factory(collaborators);
            logger::info("Kavo selectionné {}, validité : {}", type, "bon");
            return service;
        }
    }
    throw PluginException(fmt::format("Ce téléservice n'existe pas ou n'est pas implémenté ({}) ", type), -1);
}

} // namespace teleservice

#include "core/parameters.h"

#include "core/process.h"
#include "utils/json/json.h"
#include "utils/number.h"

#include <utility>

namespace parameters {

namespace {
utils::json::JsonValue& store() { return core::process().parameters; }
} // namespace

void setParameter(const std::string& name, const std::string& value) { (*store().get())[name] = value; }

std::string getParameter(const std::string& name) { return findParameter(name).value_or(std::string()); }

std::optional<std::string> findParameter(const std::string& name)
{
    const auto found = std::as_const(store()).find(name);
    if (!found)
        return std::nullopt;
    return found->asString();
}

int integerParameter(const std::string& name, int fallback)
{
    const auto found = std::as_const(store()).find(name);
    return found ? utils::parseInt(found->asString()) : fallback;
}

} // namespace parameters

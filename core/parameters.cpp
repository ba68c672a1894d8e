/*
 * Keeps the host's run-time parameters as string members of the process-wide JSON object, set and
 * read back by name, while shownValue masks the proxy credentials for display.
 */
#include "core/parameters.h"

#include "core/process.h"
#include "utils/json/json.h"
#include "utils/number.h"
#include "utils/secret.h"

#include <utility>

namespace parameters {

namespace {
utils::json::JsonValue& store() { return core::process().parameters; }
} // namespace

void setParameter(const std::string& name, const std::string& value) { (*store().get())[name] = value; }

std::string getParameter(const std::string& name) { return findParameter(name).value_or(std::string()); }

std::optional<std::string> findParameter(const std::string& name)
{
    // as_const selects the const find overload, so a lookup leaves the store unchanged, unlike
    // setParameter's non-const access.
    const auto found = std::as_const(store()).find(name);
    if (!found)
        return std::nullopt;
    return found->asString();
}

int integerParameter(const std::string& name, int fallback)
{
    const auto found = std::as_const(store()).find(name);
    // The fallback covers only a name never set; a stored text that is not a number fails inside
    // parseInt.
    return found ? utils::parseInt(found->asString()) : fallback;
}

std::string shownValue(const std::string& name, const std::string& value)
{
    // An empty credential stays empty, so the display still shows that none is set.
    if (name == kProxyUser || name == kProxyPassword)
        return value.empty() ? value : utils::kMaskedSecret;
    if (name == kProxy || name == "URL")
        return utils::maskedUrlCredentials(value);
    return value;
}

} // namespace parameters

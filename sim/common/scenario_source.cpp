/*
 * Follows the environment variable naming the scenario file and reads that file as strict JSON.
 * changed() compares the variable's current value with the one seen last; read() then loads the
 * path it recorded.
 */
#include "sim/common/scenario_source.h"

#include "sim/common/scenario_error.h"

#include <json/reader.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace sim {

bool ScenarioSource::changed()
{
    const char* value = std::getenv(variable_);
    std::optional<std::string> now;
    // An empty value counts as unset.
    if (value && *value)
        now = value;
    // The first call always reports a change, so a first simulator gets built.
    if (!first_ && now == path_)
        return false;
    first_ = false;
    path_ = std::move(now);
    return true;
}

Json::Value ScenarioSource::read() const
{
    // No file gives an empty object, which parses as a scenario with every default.
    if (!path_)
        return Json::Value(Json::objectValue);
    std::ifstream file(*path_, std::ios::binary);
    if (!file)
        throw ScenarioError(*path_ + ": cannot be opened");
    std::ostringstream content;
    content << file.rdbuf();
    const std::string text = content.str();

    Json::CharReaderBuilder builder;
    // Duplicate keys become parse errors instead of one of them silently winning.
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        throw ScenarioError(*path_ + ": invalid JSON: " + errors);
    if (!root.isObject())
        throw ScenarioError(*path_ + ": the scenario must be a JSON object");
    return root;
}

} // namespace sim

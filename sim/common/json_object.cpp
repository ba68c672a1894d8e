/*
 * Wraps one JSON object with its location path and records every member name asked for, so
 * finish() can reject members nobody read. Typed getters go through find() and then textValue or
 * integerValue, which throw ScenarioError with the member's path. Optional forms return none when
 * the member is absent; the others fall back or throw "missing".
 */
#include "sim/common/json_object.h"

#include "sim/common/scenario_error.h"

namespace sim {

JsonObject::JsonObject(const Json::Value& value, std::string where) : value_(value), where_(std::move(where))
{
    if (!value_.isObject())
        throw ScenarioError(where_ + ": an object is expected");
}

const Json::Value* JsonObject::find(const std::string& key)
{
    // Recorded even when the key is absent; finish() only checks members that are present.
    known_.insert(key);
    return value_.find(key.data(), key.data() + key.size());
}

std::optional<std::string> JsonObject::optionalText(const std::string& key)
{
    const Json::Value* member = find(key);
    if (!member)
        return std::nullopt;
    return textValue(*member, where(key));
}

std::string JsonObject::text(const std::string& key, const std::string& fallback)
{
    return optionalText(key).value_or(fallback);
}

std::optional<long long> JsonObject::optionalInteger(const std::string& key, long long min, long long max)
{
    const Json::Value* member = find(key);
    if (!member)
        return std::nullopt;
    return integerValue(*member, where(key), min, max);
}

long long JsonObject::integer(const std::string& key, long long fallback, long long min, long long max)
{
    return optionalInteger(key, min, max).value_or(fallback);
}

long long JsonObject::requiredInteger(const std::string& key, long long min, long long max)
{
    const auto value = optionalInteger(key, min, max);
    if (!value)
        throw ScenarioError(where(key) + ": missing");
    return *value;
}

bool JsonObject::flag(const std::string& key, bool fallback)
{
    const Json::Value* member = find(key);
    if (!member)
        return fallback;
    // Only JSON booleans are accepted; 0 or "true" throw.
    if (!member->isBool())
        throw ScenarioError(where(key) + ": true or false is expected");
    return member->asBool();
}

std::string JsonObject::where(const std::string& key) const
{
    return where_ + "." + key;
}

void JsonObject::finish() const
{
    // The first unasked member in getMemberNames order is the one reported.
    for (const auto& name : value_.getMemberNames()) {
        if (!known_.contains(name))
            throw ScenarioError(where(name) + ": unknown member");
    }
}

std::string textValue(const Json::Value& value, const std::string& where)
{
    if (!value.isString())
        throw ScenarioError(where + ": a text is expected");
    return value.asString();
}

long long integerValue(const Json::Value& value, const std::string& where, long long min, long long max)
{
    if (!value.isIntegral())
        throw ScenarioError(where + ": an integer is expected");
    // Checked on the unsigned value first, so a number above the signed 64-bit range is reported
    // as out of range rather than passed to asInt64.
    if (value.isUInt64() && value.asUInt64() > static_cast<unsigned long long>(max))
        throw ScenarioError(where + ": out of range");
    const long long number = value.asInt64();
    // Then both bounds are checked in signed form, e.g. -1 with min 0 is out of range.
    if (number < min || number > max)
        throw ScenarioError(where + ": out of range");
    return number;
}

} // namespace sim

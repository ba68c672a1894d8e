#pragma once
// Strict read access to the objects of a scenario file.

#include <json/value.h>

#include <optional>
#include <set>
#include <string>

namespace sim {

// One JSON object of a scenario. Every member must be asked for by name before finish(): a member that
// nobody asked for is a typing mistake in the scenario and fails loudly instead of being ignored.
// `where` names the object in error messages ("readers[0].card").
class JsonObject {
public:
    JsonObject(const Json::Value& value, std::string where);

    // The member, or null when absent; marks the name as known either way.
    const Json::Value* find(const std::string& key);
    std::optional<std::string> optionalText(const std::string& key);
    std::string text(const std::string& key, const std::string& fallback);
    std::optional<long long> optionalInteger(const std::string& key, long long min, long long max);
    long long integer(const std::string& key, long long fallback, long long min, long long max);
    long long requiredInteger(const std::string& key, long long min, long long max);
    bool flag(const std::string& key, bool fallback);

    // Location of a member, for messages and nested objects.
    std::string where(const std::string& key) const;
    // Throws ScenarioError naming the first member that was never asked for.
    void finish() const;

private:
    const Json::Value& value_;
    std::string where_;
    std::set<std::string> known_;
};

// Checked conversions of single values; `where` locates the value in error messages.
std::string textValue(const Json::Value& value, const std::string& where);
long long integerValue(const Json::Value& value, const std::string& where, long long min, long long max);

} // namespace sim

#pragma once
// The scenario file named by an environment variable.

#include <json/value.h>

#include <optional>
#include <string>

namespace sim {

// Follows the environment variable naming the scenario file and tells when it names another file (or is
// set or unset), so that the simulator starts over from that scenario. The file itself is read once.
class ScenarioSource {
public:
    explicit ScenarioSource(const char* variable) : variable_(variable) {}

    // True on the first call and whenever the variable's value changed since the previous call.
    bool changed();
    const char* variable() const { return variable_; }
    const std::optional<std::string>& path() const { return path_; }

    // The scenario: the parsed file, or an empty object when the variable is unset.
    // Throws ScenarioError when the file cannot be read or is not a JSON object.
    Json::Value read() const;

private:
    const char* variable_;
    bool first_ = true;
    std::optional<std::string> path_;
};

} // namespace sim

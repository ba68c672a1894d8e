#pragma once
// The outside calls a test replaces: time, random identifiers, the environment and HTTP. Each holds the
// real implementation by default; tests install doubles in core::process().seams.

#include "core/http_transport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace core {

struct Seams {
    std::function<std::chrono::system_clock::time_point()> clock;
    // A random version-4 UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"; throws when the system gives none.
    std::function<std::string()> uuid;
    // An environment variable in UTF-8, none when unset.
    std::function<std::optional<std::string>(const std::string&)> environment;
    // A test's double of the HTTPS client; null: the real one (transport::http()).
    std::shared_ptr<HttpTransport> http;

    Seams(); // the real implementations
};

std::chrono::system_clock::time_point now();
std::string newUuid();
std::optional<std::string> environmentVariable(const std::string& name);

} // namespace core

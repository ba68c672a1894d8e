#pragma once
// The logger's piece of the process-wide state (core/process.h).

#include "log/logger.h"

#include <optional>

namespace logger {

struct LoggerState {
    std::optional<LoggerConfig> config; // none: nothing is written
};

} // namespace logger

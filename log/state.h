#pragma once
// The logger's piece of the process-wide state (core/process.h).

#include "log/logger.h"
#include "platform/append_file.h"

#include <optional>

namespace logger {

struct LoggerState {
    std::optional<LoggerConfig> config; // none: nothing is written
    platform::AppendFile file;          // the log, kept open from one line to the next
};

} // namespace logger

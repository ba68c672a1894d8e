#pragma once
// The logger's piece of the process-wide state (core/process.h).

#include "log/logger.h"
#include "platform/append_file.h"

#include <chrono>
#include <optional>

namespace logger {

struct LoggerState {
    std::optional<LoggerConfig> config; // none: nothing is written
    platform::AppendFile file;          // the log, open from one line to the next within a host call
    int holders = 0;                    // HeldOpen objects alive: the file stays open while any is
    bool lineCut = false;               // the last line reached the file only in part
    // When the open file was last opened or written to: after a pause the path is looked at again.
    std::chrono::system_clock::time_point lastLine;
};

} // namespace logger

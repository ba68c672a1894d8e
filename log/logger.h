#pragma once
// The plug-in's one log: a text file kept open in append mode, each line handed to the system in one write,
// so that it is complete even if the host dies. Levels: TRACE, WARN and ERROR always; INFO with the info
// switch; DEBUG with both.

#include "platform/printf_format.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace logger {

struct LoggerConfig {
    std::string name;
    std::filesystem::path path;
    bool info = false;
    bool debug = false;
};

// Replaces the configuration and empties (or creates) the log file, which stays open.
void setConfig(LoggerConfig config);
// No configuration: nothing is written any more, and the file is closed.
void clearConfig();
// The current configuration, or name "Kavo", empty path and both switches off when none is set.
LoggerConfig currentConfig();

bool infoEnabled();
bool debugEnabled(); // info and debug both on

// Writes one line "[time] LABEL: message" when the file can be opened; never fails. A file deleted or
// renamed since the last line is made again.
void writeLine(std::string_view label, std::string_view message);

template <typename... Args>
void trace(fmt::format_string<Args...> format, Args&&... args)
{
    writeLine("TRACE", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void debug(fmt::format_string<Args...> format, Args&&... args)
{
    if (debugEnabled())
        writeLine("DEBUG", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void info(fmt::format_string<Args...> format, Args&&... args)
{
    if (infoEnabled())
        writeLine("INFO ", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void warn(fmt::format_string<Args...> format, Args&&... args)
{
    writeLine("WARN ", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void error(fmt::format_string<Args...> format, Args&&... args)
{
    writeLine("ERROR", fmt::format(format, std::forward<Args>(args)...));
}

// printf-style entries for the C-style Vitale assertion code; a message is cut at 255 bytes.
void printfDebug(const char* format, ...) KAVO_PRINTF_FORMAT(1, 2);
void printfError(const char* format, ...) KAVO_PRINTF_FORMAT(1, 2);
void printfTrace(const char* format, ...) KAVO_PRINTF_FORMAT(1, 2);
void printfWarn(const char* format, ...) KAVO_PRINTF_FORMAT(1, 2);

} // namespace logger

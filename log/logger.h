#pragma once
// The plug-in's one log: a text file appended to, each line handed to the system in one write, so that it
// is complete even if the host dies. The file is held open only within one host call (HeldOpen): between
// calls nothing of the plug-in's holds it, so any reader, a delete or a rename works. Levels: TRACE, WARN
// and ERROR always; INFO with the info switch; DEBUG with both.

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

// Replaces the configuration and empties (or creates) the log file. Only a regular file is a log: a link,
// a named pipe, a folder or a device at the path is left alone, and nothing is written, as when the folder
// is missing.
void setConfig(LoggerConfig config);
// No configuration: nothing is written any more, and the file is closed.
void clearConfig();

// While one lives, the log file stays open from one line to the next; the last one to go closes it. Each
// host call holds one, so that its lines cost one write each and nothing is held between calls. Without
// one, each line opens the file, writes and closes it.
class HeldOpen {
public:
    HeldOpen();
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
};
// The current configuration, or name "Kavo", empty path and both switches off when none is set.
LoggerConfig currentConfig();

bool infoEnabled();
bool debugEnabled(); // info and debug both on

// Writes one line "[time] LABEL: message" when the file can be opened; never fails. A file deleted or
// renamed since the last line is made again; a line that reached the file only in part (a full disk) is
// ended before the next one.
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

// The printf-style entry of the C-style Vitale assertion code, at one of the levels: DEBUG only with both
// switches, the others always. A message is cut at 255 bytes.
enum class PrintfLevel { trace, debug, warn, error };
void printfLine(PrintfLevel level, const char* format, ...) KAVO_PRINTF_FORMAT(2, 3);

} // namespace logger

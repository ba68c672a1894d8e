#include "log/logger.h"

#include "core/process.h"
#include "core/seams.h"
#include "log/state.h"
#include "utils/printable.h"
#include "utils/time.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

namespace logger {

namespace {

LoggerState& state() { return core::process().log.get(); }
std::optional<LoggerConfig>& configuration() { return state().config; }

// The log file, open when it can be: opened again when the file was deleted or renamed since the last
// line, or when its folder has appeared.
platform::AppendFile& currentFile(const std::filesystem::path& path)
{
    platform::AppendFile& file = state().file;
    if (file.isOpen() && !file.stillAt(path))
        file.close();
    if (!file.isOpen() && !path.empty())
        file.open(path, false);
    return file;
}

// The whole line in one text, so that it reaches the file in one write.
std::string lineText(std::string_view label, std::string_view message)
{
    std::string line;
    line.reserve(40 + message.size());
    line += '[';
    utils::appendLogClockText(line, std::chrono::floor<utils::Ticks>(core::now()));
    line += "] ";
    line += label;
    line += ": ";
    utils::appendPrintable(line, message);
    line += '\n';
    return line;
}

void writePrintf(std::string_view label, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    writeLine(label, buffer);
}

} // namespace

void setConfig(LoggerConfig config)
{
    LoggerState& logger = state();
    logger.file.close();
    logger.config = std::move(config);
    if (!logger.config->path.empty())
        logger.file.open(logger.config->path, true);
}

void clearConfig()
{
    LoggerState& logger = state();
    logger.config.reset();
    logger.file.close();
}

LoggerConfig currentConfig()
{
    if (const auto& config = configuration())
        return *config;
    return LoggerConfig{"Kavo", {}, false, false};
}

bool infoEnabled()
{
    const auto& config = configuration();
    return config && config->info;
}

bool debugEnabled()
{
    const auto& config = configuration();
    return config && config->info && config->debug;
}

void writeLine(std::string_view label, std::string_view message)
{
    const auto& config = configuration();
    if (!config)
        return;
    platform::AppendFile& file = currentFile(config->path);
    if (file.isOpen())
        file.append(lineText(label, message));
}

void printfDebug(const char* format, ...)
{
    if (!debugEnabled())
        return;
    va_list args;
    va_start(args, format);
    writePrintf("DEBUG", format, args);
    va_end(args);
}

void printfError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writePrintf("ERROR", format, args);
    va_end(args);
}

void printfTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writePrintf("TRACE", format, args);
    va_end(args);
}

void printfWarn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writePrintf("WARN ", format, args);
    va_end(args);
}

} // namespace logger

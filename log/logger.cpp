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

void open(LoggerState& logger, bool emptied)
{
    logger.file.open(core::process().fileWrites, logger.config->path, emptied);
}

// The log file, open when it can be: opened again when the file was deleted or renamed since the last
// line, or when its folder has appeared.
platform::AppendFile& currentFile(LoggerState& logger)
{
    platform::AppendFile& file = logger.file;
    if (file.isOpen() && !file.stillAt(logger.config->path)) {
        file.close();
        // A line cut in that file stays there; the new one starts clean.
        logger.lineCut = false;
    }
    if (!file.isOpen() && !logger.config->path.empty())
        open(logger, false);
    return file;
}

// Outside a host call nothing holds the file.
void closeUnlessHeld(LoggerState& logger)
{
    if (logger.holders == 0)
        logger.file.close();
}

// The whole line in one text, so that it reaches the file in one write; after a line cut short, a line
// break first, so that the cut line ends and this one starts on its own.
std::string lineText(std::string_view label, std::string_view message, bool afterCut)
{
    std::string line;
    line.reserve(41 + message.size());
    if (afterCut)
        line += '\n';
    line += '[';
    utils::appendLogClockText(line, std::chrono::floor<utils::Ticks>(core::now()));
    line += "] ";
    line += label;
    line += ": ";
    utils::appendPrintable(line, message);
    line += '\n';
    return line;
}

constexpr std::string_view labelOf(PrintfLevel level)
{
    switch (level) {
    case PrintfLevel::trace:
        return "TRACE";
    case PrintfLevel::debug:
        return "DEBUG";
    case PrintfLevel::warn:
        return "WARN ";
    case PrintfLevel::error:
        return "ERROR";
    }
    return "ERROR";
}

} // namespace

void setConfig(LoggerConfig config)
{
    LoggerState& logger = state();
    logger.file.close();
    logger.config = std::move(config);
    logger.lineCut = false;
    if (!logger.config->path.empty())
        open(logger, true);
    closeUnlessHeld(logger);
}

void clearConfig()
{
    LoggerState& logger = state();
    logger.config.reset();
    logger.file.close();
}

HeldOpen::HeldOpen() { ++state().holders; }

HeldOpen::~HeldOpen()
{
    LoggerState& logger = state();
    --logger.holders;
    closeUnlessHeld(logger);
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
    LoggerState& logger = state();
    if (!logger.config)
        return;
    platform::AppendFile& file = currentFile(logger);
    if (file.isOpen()) {
        const std::string line = lineText(label, message, logger.lineCut);
        const std::size_t written = file.append(line);
        // The file ends in the middle of a line when a write stopped short of the line's end and of a break.
        if (written > 0)
            logger.lineCut = written < line.size() && line[written - 1] != '\n';
    }
    closeUnlessHeld(logger);
}

void printfLine(PrintfLevel level, const char* format, ...)
{
    if (level == PrintfLevel::debug && !debugEnabled())
        return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    writeLine(labelOf(level), buffer);
}

} // namespace logger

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

// A line after this long without one is written only once the path is known to name the open file still:
// the file may have been deleted or renamed while a command waited on a peer. Lines that follow each
// other closely (the hundreds of one command) cost no look at the path.
constexpr auto kLookAgainAfter = std::chrono::seconds(1);

void open(LoggerState& logger, bool emptied, std::chrono::system_clock::time_point now)
{
    logger.file.open(core::process().fileWrites, logger.config->path, emptied);
    logger.lastLine = now;
}

// The log file, open when it can be: opened again when the file was deleted or renamed since the line
// before a pause, or when its folder has appeared.
platform::AppendFile& currentFile(LoggerState& logger, std::chrono::system_clock::time_point now)
{
    platform::AppendFile& file = logger.file;
    const bool paused = now - logger.lastLine >= kLookAgainAfter || now < logger.lastLine;
    if (file.isOpen() && paused && !file.stillAt(logger.config->path)) {
        file.close();
        // A line cut in that file stays there; the new one starts clean.
        logger.lineCut = false;
    }
    if (!file.isOpen() && !logger.config->path.empty())
        open(logger, false, now);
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
std::string lineText(std::chrono::system_clock::time_point now, std::string_view label, std::string_view message,
                     bool afterCut)
{
    std::string line;
    line.reserve(41 + message.size());
    if (afterCut)
        line += '\n';
    line += '[';
    utils::appendLogClockText(line, std::chrono::floor<utils::Ticks>(now));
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
        open(logger, true, core::now());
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
    // A process state made afresh meanwhile (tests) holds none.
    if (logger.holders > 0)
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
    const auto now = core::now();
    platform::AppendFile& file = currentFile(logger, now);
    if (file.isOpen()) {
        const std::string line = lineText(now, label, message, logger.lineCut);
        const std::size_t written = file.append(line);
        logger.lastLine = now;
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

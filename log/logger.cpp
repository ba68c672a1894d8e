#include "log/logger.h"

#include "core/process.h"
#include "core/seams.h"
#include "log/state.h"
#include "utils/printable.h"
#include "utils/time.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <optional>

namespace logger {

namespace {

std::optional<LoggerConfig>& configuration() { return core::process().log.get().config; }

// One statement's writer: the file opened in append mode (shared with other writers) and closed when
// the statement ends.
class Writer {
public:
    explicit Writer(const std::filesystem::path& path)
    {
        if (!path.empty())
            stream_.open(path, std::ios::binary | std::ios::app);
    }

    void line(std::string_view label, std::string_view message)
    {
        if (!stream_)
            return;
        stream_ << fmt::format("[{}] {}: ", utils::logClockText(std::chrono::floor<utils::Ticks>(core::now())), label);
        stream_ << utils::printable(message) << '\n';
    }

private:
    std::ofstream stream_;
};

void writePrintf(std::string_view label, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    writeLine(label, buffer);
}

} // namespace

void setConfig(LoggerConfig config)
{
    configuration() = std::move(config);
    std::ofstream truncate(configuration()->path, std::ios::binary | std::ios::trunc);
}

void clearConfig() { configuration().reset(); }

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
    Writer(config->path).line(label, message);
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

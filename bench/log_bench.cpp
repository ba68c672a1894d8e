// One log line: the plug-in's logger within a host call, whose file stays open from one line to the next
// (one write per line), beside the line as the plug-in first wrote it (the file opened, the time written
// through the date library's stream, the prefix and the message written, the file closed), on the same file
// system with the same message; and what a host call adds for its log: the file opened for its first line
// and closed when it ends.

#include "log/logger.h"
#include "platform/environment.h"
#include "utils/time.h"

#include <benchmark/benchmark.h>
#include <date/date.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// Beside the plug-in's own log.
std::filesystem::path logFile(const char* name)
{
    const auto profile = platform::environmentVariable("USERPROFILE");
    const std::filesystem::path folder =
        profile ? std::filesystem::path(*profile) / "Documents" / "norel_soap" : std::filesystem::temp_directory_path();
    return folder / name;
}

// One DEBUG line of the plug-in's logger within a host call, as every call writes "PluginMain selector : N".
void keptFile(benchmark::State& state)
{
    const auto file = logFile("kavo-bench-log-line.log");
    logger::setConfig({"Kavo", file, true, true});
    {
        const logger::HeldOpen call;
        for (auto _ : state)
            logger::debug("PluginMain selector : {}", 8);
    }
    logger::clearConfig();
    std::filesystem::remove(file);
}

// A host call that writes that one line: the file opened (with its watch), the line, the file closed.
void oneCall(benchmark::State& state)
{
    const auto file = logFile("kavo-bench-log-call.log");
    logger::setConfig({"Kavo", file, true, true});
    for (auto _ : state) {
        const logger::HeldOpen call;
        logger::debug("PluginMain selector : {}", 8);
    }
    logger::clearConfig();
    std::filesystem::remove(file);
}

void openWriteClose(const std::filesystem::path& file, std::string_view label, const std::string& message)
{
    std::ofstream stream(file, std::ios::binary | std::ios::app);
    if (!stream)
        return;
    const auto now = std::chrono::floor<utils::Ticks>(std::chrono::system_clock::now());
    stream << fmt::format("[{}] {}: ", date::format("%Y-%m-%d %H:%M:%S", now), label);
    stream << message << '\n';
}

void openedForEachLine(benchmark::State& state)
{
    const auto file = logFile("kavo-bench-log-line-open-close.log");
    for (auto _ : state)
        openWriteClose(file, "DEBUG", fmt::format("PluginMain selector : {}", 8));
    std::filesystem::remove(file);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("log_line", keptFile);
    benchmark::RegisterBenchmark("log_line/open_write_close", openedForEachLine);
    benchmark::RegisterBenchmark("log_line/host_call", oneCall);
    return true;
}();

} // namespace

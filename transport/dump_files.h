#pragma once
// Copies of each request and answer next to the log, in a sub-folder named after the teleservice:
// "curl_" + stamp + "_request.xml", "_answer.xml" and "_warning.txt". They hold patients' data: they are
// kept a number of days, then removed when the folder next receives an exchange.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace transport {

// The request's UTC time at whole seconds, "%FT%TZ" with every ":" replaced by "_" (a file name).
std::string dumpStamp(std::chrono::system_clock::time_point when);

// The dump files of one request; with an empty folder nothing is written.
class DumpFiles {
public:
    DumpFiles(std::filesystem::path folder, std::string stamp) : folder_(std::move(folder)), stamp_(std::move(stamp)) {}

    void request(std::string_view envelope) const;
    void answer(std::string_view headers, std::string_view body) const;
    void warning(std::string_view text) const;

private:
    void write(std::string_view suffix, std::string_view text) const;

    std::filesystem::path folder_;
    std::string stamp_;
};

// The parameter of command 9 that says how many days the dump files of an exchange are kept.
inline constexpr const char* kDumpRetentionParameter = "dump_RetentionDays";
inline constexpr int kDefaultDumpRetentionDays = 90;

// Commands 5 and 15 name the sub-folder after the teleservice before sending: when the log folder exists,
// the sub-folder is made inside it (with its parents) and answered, for the request to carry, and the dump
// files there older than the days of "dump_RetentionDays" are removed (removeOldDumps). Without a log
// folder it answers the empty text: no dump files. Throws std::filesystem::filesystem_error ("exists",
// "create_directories"), and the failures of dumpRetentionDays.
std::string prepareDumpFolder(const std::string& service);

// "dump_RetentionDays", 90 when unset; 0 keeps the dump files for ever. Throws std::invalid_argument
// "invalid stoi argument" or std::out_of_range "stoi argument out of range" for a text that is no number,
// PluginException for a negative one.
int dumpRetentionDays();

// Removes the dump files of `folder` ("curl_" + stamp + "_request.xml", "_answer.xml", "_warning.txt") whose
// exchange, by the stamp in their name, is more than `days` days before `now`; nothing else, and nothing
// for 0 days. A file that cannot be removed is logged and left. Answers the count removed.
std::size_t removeOldDumps(const std::filesystem::path& folder, std::chrono::system_clock::time_point now, int days);

// Where a request's dump files go: the log folder, then the request's sub-folder; empty while either is
// unknown.
std::filesystem::path dumpFolder(const std::string& subFolder);

} // namespace transport

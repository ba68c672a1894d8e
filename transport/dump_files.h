#pragma once
// Copies of each request and answer next to the log, in a sub-folder named after the teleservice:
// "curl_" + stamp + "_request.xml", "_answer.xml" and "_warning.txt".

#include <chrono>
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

// Command 5 names the sub-folder after the teleservice before sending: when the log folder exists, the
// sub-folder is made inside it (with its parents) and answered, for the request to carry. Without a log
// folder it answers the empty text: no dump files. Throws std::filesystem::filesystem_error ("exists",
// "create_directories").
std::string prepareDumpFolder(const std::string& service);

// Where a request's dump files go: the log folder, then the request's sub-folder; empty while either is
// unknown.
std::filesystem::path dumpFolder(const std::string& subFolder);

} // namespace transport

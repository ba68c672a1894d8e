#pragma once
// Runs a program (found on PATH) in a child process and collects what it printed, or keeps one running
// beside the test.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The exit code of a waited child's status: 128 + the signal when a signal ended it.
int exitCodeOf(int status);

// A child started with pipes to its standard input and from its standard output (the test's ends here),
// its standard error in a file, and exactly the environment given ("NAME=value" entries).
struct PipedChild {
    int pid = -1;
    int in = -1;  // writes to the child's standard input
    int out = -1; // reads the child's standard output
};
PipedChild startPiped(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      const std::filesystem::path& errPath);

// With an environment ("NAME=value" entries) the child gets exactly that one, otherwise the test's own.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText = {},
                         const std::optional<std::vector<std::string>>& environment = std::nullopt);

// A program running beside the test, its standard output and error in files; stopped (SIGTERM, then
// SIGKILL after a few seconds) by stop() or the destructor. The child gets the test's environment plus
// `environment` ("NAME=value" entries).
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& outPath,
                      const std::filesystem::path& errPath, const std::vector<std::string>& environment = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // The first line of standard output, once it is complete; none when the program ended first or
    // `patience` ran out.
    std::optional<std::string> firstLine(std::chrono::milliseconds patience);
    // True while the program runs.
    bool running();
    int pid() const { return pid_; }
    // Stops the program and answers its exit code (128 + signal when a signal ended it).
    int stop();
    // Ends the program at once with SIGKILL, as a crash would: it runs none of its own code any more.
    int kill();

private:
    int pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path outPath_;
};

} // namespace testing_support

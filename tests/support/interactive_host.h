#pragma once
// The host harness reading its script as it runs (kavo-host --script -): a test sends one line, waits for
// its answer and acts between two calls, as time passes between a host's commands. Every wait is bounded:
// a plug-in that hangs fails the test instead of holding it.

#include "tests/support/host_runner.h"

#include <chrono>
#include <optional>
#include <string>

namespace testing_support {

class InteractiveHost {
public:
    // The harness started with the options' environment (childEnvironment), before any call.
    explicit InteractiveHost(const HostOptions& options);
    ~InteractiveHost();
    InteractiveHost(const InteractiveHost&) = delete;
    InteractiveHost& operator=(const InteractiveHost&) = delete;

    // Sends the script line and answers the harness's line for it, without its line break; none when no
    // line came within `patience` or the harness ended.
    std::optional<std::string> call(const std::string& line,
                                    std::chrono::milliseconds patience = std::chrono::seconds(20));
    // Sends a line that gets no answer ({"setenv": ...}).
    void send(const std::string& line);
    int pid() const { return pid_; }
    // Ends the script (-2 follows) and answers the exit code; 128 + 9 when the harness had to be killed
    // after `patience`.
    int finish(std::chrono::milliseconds patience = std::chrono::seconds(20));
    // What the harness wrote to its standard error so far.
    std::string errors() const;

private:
    int pid_ = -1;
    int in_ = -1;  // the harness's standard input
    int out_ = -1; // its standard output
    std::string pending_;
    std::optional<int> exitCode_;
    TempDir dir_{"kavo-interactive"};
};

} // namespace testing_support

#pragma once
// Runs a program (found on PATH) in a child process and collects what it printed.

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// With an environment ("NAME=value" entries) the child gets exactly that one, otherwise the test's own.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText = {},
                         const std::optional<std::vector<std::string>>& environment = std::nullopt);

} // namespace testing_support

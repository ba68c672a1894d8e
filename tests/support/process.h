#pragma once
// Runs a program (found on PATH) in a child process and collects what it printed.

#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText = {});

} // namespace testing_support

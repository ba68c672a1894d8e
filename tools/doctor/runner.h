#pragma once
// Runs the checks in order, each in a thread of its own under its time limit and a total deadline, so
// that a library or a network that hangs costs a check, never the whole report.

#include "tools/doctor/checks.h"

#include <chrono>
#include <functional>
#include <vector>

namespace doctor {

struct RunOutcome {
    std::vector<CheckResult> results;
    bool abandoned = false; // a check still runs past its limit: end the process without waiting for it
};

// `started` is told a check's name before it runs, `finished` its result after.
RunOutcome runChecks(const std::vector<Check>& checks, std::shared_ptr<Context> context, std::chrono::seconds total,
                     const std::function<void(const std::string&)>& started,
                     const std::function<void(const CheckResult&)>& finished);

} // namespace doctor

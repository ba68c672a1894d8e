#pragma once
// What the run measured, by benchmark name: the CPU time of one iteration and the counters, kept by the
// reporter so that the summary can put figures measured in the same run side by side.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Figure {
    double cpuNanoseconds = 0;
    std::map<std::string, double> notes;
};

// Notes a value a benchmark knows (a size, a peak): the same for every repetition, so kept as given.
void note(const std::string& benchmark, const std::string& key, double value);

// The figure of a benchmark, or none when it was not run or failed.
std::optional<Figure> figure(const std::string& name);

// The console report as usual, and each benchmark's figure kept: the median when repeated.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
};

} // namespace bench

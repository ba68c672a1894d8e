/*
 * Keeps two process-wide maps: notes that benchmarks file while running, and figures the reporter
 * records as runs are reported, each taking the notes filed under its name. figure() then reads
 * what the run produced.
 */
#include "bench/figures.h"

namespace bench {

namespace {

std::map<std::string, Figure>& figures()
{
    static std::map<std::string, Figure> kept;
    return kept;
}

std::map<std::string, std::map<std::string, double>>& notes()
{
    static std::map<std::string, std::map<std::string, double>> kept;
    return kept;
}

} // namespace

void note(const std::string& benchmark, const std::string& key, double value) { notes()[benchmark][key] = value; }

std::optional<Figure> figure(const std::string& name)
{
    const auto found = figures().find(name);
    if (found == figures().end())
        return std::nullopt;
    return found->second;
}

void RecordingReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const bool repeated = run.repetitions > 1;
        // With repetitions only the median aggregate is kept; otherwise each iteration run is
        // kept, a later run of the same name replacing an earlier one.
        const bool kept = repeated ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                                   : run.run_type == Run::RT_Iteration;
        if (!kept || run.error_occurred)
            continue;
        Figure measured;
        // The adjusted time is in the run's unit; dividing by the unit's multiplier gives seconds,
        // so 2.5 ms becomes 2.5e6 ns.
        measured.cpuNanoseconds = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        measured.notes = notes()[run.run_name.function_name];
        figures()[run.run_name.function_name] = measured;
    }
}

} // namespace bench

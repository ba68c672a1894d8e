// The benchmarks, then the table of figures side by side (bench/summary.h). CPU time throughout: the
// machine may be shared, and CPU time is what the work itself costs.

#include "bench/allocation_counter.h"
#include "bench/figures.h"
#include "bench/summary.h"

#include <benchmark/benchmark.h>

#include <iostream>

int main(int argc, char** argv)
{
    bench::countXmlAllocations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool met = bench::writeSummary(std::cout);
    std::cout << (met ? "Every figure meets its goal.\n" : "Some figures miss their goal or were not measured.\n");
    return 0;
}

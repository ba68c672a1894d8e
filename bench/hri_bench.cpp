// The HRI answer to the JSON text the host gets, as command 5 does it (read, convert, write), beside
// pugixml's bare parse of the same bytes and beside the JSON library's values and default writer (the way
// command 5 first wrote it); and the bytes the conversion holds at its peak. At 10 KB and 1 MB of the
// insurer's contexts, and for two degenerate shapes.

#include "bench/allocation_counter.h"
#include "bench/documents.h"
#include "bench/figures.h"
#include "hri/answer_json.h"
#include "tests/support/hri_reference.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

struct Answer {
    const char* name;
    std::string text;
};

const std::vector<Answer>& answers()
{
    static const std::vector<Answer> all{{"10KB", bench::hriAnswer(10 * 1024)}, {"1MB", bench::hriAnswer(1024 * 1024)}};
    return all;
}

// What command 5 does with the insurer's answer, up to the text handed to the host. Command 5 hands over
// the reply it holds, which the parse works in and which it frees afterwards: each iteration gets a copy of
// its own, made and freed off the clock a batch at a time (pausing the clock costs more than a small
// answer's conversion).
void convert(benchmark::State& state, const std::string& name, const std::string& answer)
{
    constexpr std::int64_t kBatch = 16;
    std::vector<std::string> replies(kBatch);
    std::size_t written = 0;
    while (state.KeepRunningBatch(kBatch)) {
        state.PauseTiming();
        for (std::string& reply : replies)
            reply = answer;
        state.ResumeTiming();
        for (std::string& reply : replies) {
            const std::string text = hri::answerJson(reply);
            written = text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    // The reply as command 5 holds it before the conversion: not part of what the conversion adds.
    std::string reply = answer;
    const bench::PeakAllocation peak;
    benchmark::DoNotOptimize(hri::answerJson(reply).data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
    state.counters["json_bytes"] = static_cast<double>(written);
    state.counters["peak_bytes"] = static_cast<double>(peak.bytes());
    bench::note(name, "answer_bytes", static_cast<double>(answer.size()));
    bench::note(name, "peak_bytes", static_cast<double>(peak.bytes()));
}

// The JSON library's values and default writer, as command 5 first converted the answer.
void libraryText(benchmark::State& state, const std::string& answer)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(testing_support::referenceHriJson(answer).data());
}

void parse(benchmark::State& state, const std::string& answer)
{
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(answer.data(), answer.size()).status);
    }
    const bench::PeakAllocation peak;
    {
        pugi::xml_document document;
        document.load_buffer(answer.data(), answer.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
    state.counters["peak_bytes"] = static_cast<double>(peak.bytes());
}

// Shapes whose count of elements or depth is far above what the JSON holds: a million empty care lines
// (a million nulls), a line nested a million deep. The JSON library's values are not made for them.
const std::vector<Answer>& degenerate()
{
    static const std::vector<Answer> all{{"empty_lines_1M", bench::hriEmptyLines(1000000)},
                                         {"nested_1M", bench::hriNested(1000000)}};
    return all;
}

const bool registered = [] {
    for (const Answer& answer : answers()) {
        const std::string name = std::string("hri/json_text/") + answer.name;
        benchmark::RegisterBenchmark(name.c_str(), convert, name, answer.text);
        benchmark::RegisterBenchmark((std::string("hri/pugixml_parse/") + answer.name).c_str(), parse, answer.text);
        benchmark::RegisterBenchmark((std::string("hri/library_text/") + answer.name).c_str(), libraryText,
                                     answer.text);
    }
    for (const Answer& answer : degenerate()) {
        const std::string name = std::string("hri/json_text/") + answer.name;
        benchmark::RegisterBenchmark(name.c_str(), convert, name, answer.text)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("hri/pugixml_parse/") + answer.name).c_str(), parse, answer.text)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

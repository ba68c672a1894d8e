// The HRI answer to the JSON text the host gets, as command 5 does it (parse, convert, write), beside
// pugixml's bare parse of the same bytes; and the bytes the conversion holds at its peak.

#include "bench/allocation_counter.h"
#include "bench/documents.h"
#include "bench/figures.h"
#include "teleservice/hri_converter.h"

#include <benchmark/benchmark.h>
#include <json/writer.h>
#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <string>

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

// What command 5 does with the insurer's answer, up to the text handed to the host.
std::string jsonText(const std::string& answer)
{
    pugi::xml_document document;
    document.load_buffer(answer.data(), answer.size());
    const Json::Value value = teleservice::HRIConverter().convert(document);
    // The plug-in keeps its writer, made with the default settings, for the process.
    static const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

void convert(benchmark::State& state, const std::string& name, const std::string& answer)
{
    std::size_t written = 0;
    for (auto _ : state) {
        const std::string text = jsonText(answer);
        written = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    const bench::PeakAllocation peak;
    benchmark::DoNotOptimize(jsonText(answer).data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
    state.counters["json_bytes"] = static_cast<double>(written);
    state.counters["peak_bytes"] = static_cast<double>(peak.bytes());
    bench::note(name, "answer_bytes", static_cast<double>(answer.size()));
    bench::note(name, "peak_bytes", static_cast<double>(peak.bytes()));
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

const bool registered = [] {
    for (const Answer& answer : answers()) {
        const std::string name = std::string("hri/json_text/") + answer.name;
        benchmark::RegisterBenchmark(name.c_str(), convert, name, answer.text);
        benchmark::RegisterBenchmark((std::string("hri/pugixml_parse/") + answer.name).c_str(), parse, answer.text);
    }
    return true;
}();

} // namespace

// Exclusive canonicalisation of a whole document, parse excluded: the canonicaliser of xml/ beside
// libxml2's xmlC14NExecute in exclusive mode, without comments, on the same bytes.

#include "bench/documents.h"
#include "xml/exc_c14n.h"

#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <memory>
#include <string>

namespace {

struct Document {
    const char* name;
    std::string text;
};

const std::vector<Document>& documents()
{
    static const std::vector<Document> all{{"assertion", bench::signedAssertion()},
                                           {"100KB", bench::canonicalisationDocument(100 * 1024)},
                                           {"1MB", bench::canonicalisationDocument(1024 * 1024)}};
    return all;
}

// The canonicaliser rewrites the document it parsed, so every iteration parses afresh, off the clock.
void ours(benchmark::State& state, const std::string& text)
{
    xml::ExcC14N canonicaliser;
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        canonicaliser.load(text);
        state.ResumeTiming();
        const std::string canonical = canonicaliser.canonicalize("", pugi::format_raw);
        written = canonical.size();
        benchmark::DoNotOptimize(canonical.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["output_bytes"] = static_cast<double>(written);
}

void libxml2(benchmark::State& state, const std::string& text)
{
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0), xmlFreeDoc);
    if (!document) {
        state.SkipWithError("libxml2 cannot parse the document");
        return;
    }
    int written = 0;
    for (auto _ : state) {
        xmlChar* canonical = nullptr;
        written = xmlC14NDocDumpMemory(document.get(), nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &canonical);
        benchmark::DoNotOptimize(canonical);
        xmlFree(canonical);
    }
    if (written < 0)
        state.SkipWithError("libxml2 cannot canonicalise the document");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["output_bytes"] = written;
}

const bool registered = [] {
    for (const Document& document : documents()) {
        benchmark::RegisterBenchmark((std::string("c14n/ours/") + document.name).c_str(), ours, document.text);
        benchmark::RegisterBenchmark((std::string("c14n/libxml2/") + document.name).c_str(), libxml2, document.text);
    }
    return true;
}();

} // namespace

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

std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> parsed(const std::string& text)
{
    return {xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0), xmlFreeDoc};
}

// libxml2's canonical text, or the empty text when it cannot make one.
std::string libxml2Text(xmlDoc* document)
{
    xmlChar* canonical = nullptr;
    const int written = xmlC14NDocDumpMemory(document, nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &canonical);
    std::string text = written < 0 ? std::string() : std::string(reinterpret_cast<const char*>(canonical), written);
    xmlFree(canonical);
    return text;
}

// The canonicaliser rewrites the document it parsed, so every iteration parses afresh. Pausing the
// clock around each parse would cost about as much as a small document's canonicalisation, so the
// parse is timed on its own instead and taken off (bench/summary.cpp).
void ours(benchmark::State& state, const std::string& text)
{
    xml::ExcC14N canonicaliser;
    std::string canonical;
    for (auto _ : state) {
        canonicaliser.load(text);
        canonical = canonicaliser.canonicalize("", pugi::format_raw);
        benchmark::DoNotOptimize(canonical.data());
    }
    // A faster canonical text is worth nothing if it is another text.
    if (const auto document = parsed(text); !document || canonical != libxml2Text(document.get()))
        state.SkipWithError("the canonical text differs from libxml2's");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["output_bytes"] = static_cast<double>(canonical.size());
}

void oursParse(benchmark::State& state, const std::string& text)
{
    xml::ExcC14N canonicaliser;
    for (auto _ : state)
        canonicaliser.load(text);
}

void libxml2(benchmark::State& state, const std::string& text)
{
    const auto document = parsed(text);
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
        benchmark::RegisterBenchmark((std::string("c14n/ours_with_parse/") + document.name).c_str(), ours,
                                     document.text);
        benchmark::RegisterBenchmark((std::string("c14n/ours_parse/") + document.name).c_str(), oursParse,
                                     document.text);
        benchmark::RegisterBenchmark((std::string("c14n/libxml2/") + document.name).c_str(), libxml2, document.text);
    }
    return true;
}();

} // namespace

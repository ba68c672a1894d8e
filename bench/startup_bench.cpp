// The plug-in's first call, which runs its start-up. Each iteration loads a fresh copy of the plug-in
// (a file of its own, so the loader gives it fresh state) in a bundle folder whose card library is the
// fault module without a scenario: its initialisation returns at once, so the card library's own
// initialisation is left out. Loading the copy is off the clock; the first call is on it.

#include "bench/environment.h"
#include "bench/plugin_client.h"
#include "platform/environment.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 10;

fs::path workFolder()
{
    const auto work = platform::environmentVariable("KAVO_BENCH_WORK");
    return work && !work->empty() ? fs::path(*work) : fs::temp_directory_path() / "kavo-bench";
}

// Bundle copy n: the plug-in and the reader library copied, the fault module as the card library, the
// prepared resources linked.
fs::path bundleCopy(int n)
{
    const fs::path contents = workFolder() / "startup" / std::to_string(n) / "Kavo.bundle" / "Contents";
    const fs::path built = bench::pluginFile().parent_path();
    const fs::path system = contents / built.filename();
    fs::remove_all(contents);
    fs::create_directories(system);
    fs::copy_file(bench::pluginFile(), system / "Kavo.4DX");
    for (const auto& entry : fs::directory_iterator(built))
        if (entry.path().filename().string().starts_with("libapi_lec"))
            fs::copy_file(entry.path(), system / entry.path().filename());
    fs::copy_file(KAVO_BENCH_FAULT_MODULE, system / "libcps3_pkcs11.so");
    fs::create_directory_symlink(fs::absolute(bench::bundleFolder() / "Resources"), contents / "Resources");
    return system / "Kavo.4DX";
}

void firstCall(benchmark::State& state)
{
    try {
        int n = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // Never unloaded, like the plug-in in the host: its state is never destroyed.
            auto* client = new bench::PluginClient(bundleCopy(n++));
            state.ResumeTiming();
            client->initialise();
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    fs::remove_all(workFolder() / "startup");
}

const bool registered = [] {
    benchmark::RegisterBenchmark("startup/first_call", firstCall)->Iterations(kCopies)->Repetitions(1);
    return true;
}();

} // namespace

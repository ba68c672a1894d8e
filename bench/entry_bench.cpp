// Commands through the entry point of the plug-in loaded once in this process, as the host calls them:
// command 10 and command 11 for HRI with the test card (SoftHSM2), beside SoftHSM2's own signature
// measured here with the same key; command 10 merging 1 MB of the host's elements beside command 14
// signing a template that holds the same elements, and one element declaring 200,000 prefixes over as many
// children; command 5 for HRI against the local insurer that
// scripts/bench started; command 8 beside a call of a selector with no command, and one log line.

#include "bench/documents.h"
#include "bench/environment.h"
#include "bench/plugin_client.h"
#include "platform/environment.h"
#include "tests/card/pkcs11_client.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace p11 = crypto::pkcs11;

// The plug-in, started, with the CPS code stored: loaded on first use and kept for the run.
bench::PluginClient& plugin()
{
    static bench::PluginClient* client = [] {
        auto* loaded = new bench::PluginClient(bench::pluginFile());
        loaded->initialise();
        const auto stored = loaded->call(1, {std::string(), bench::cardPin()});
        if (!stored || stored->starts_with("err:"))
            throw std::runtime_error("the CPS code was refused: " + stored.value_or("(no answer)"));
        return loaded;
    }();
    return *client;
}

// Runs one command per iteration; stops with the plug-in's error when an answer does not start as expected.
void command(benchmark::State& state, std::int32_t selector, const std::vector<bench::Argument>& arguments,
             const std::string& expected)
{
    try {
        bench::PluginClient& client = plugin();
        for (auto _ : state) {
            const auto answer = client.call(selector, arguments);
            if (!answer || !answer->starts_with(expected)) {
                state.SkipWithError(("unexpected answer: " + answer.value_or("(none)").substr(0, 200)).c_str());
                break;
            }
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// Command 5 for HRI against the local insurer scripts/bench started (KAVO_BENCH_INSURER_URL): the request
// built and signed, posted over HTTPS, the answer converted. The insurer's work is another process's, so
// CPU time leaves it out; the process's CPU time counts a thread libcurl may start.
void command5(benchmark::State& state)
{
    const auto url = platform::environmentVariable("KAVO_BENCH_INSURER_URL");
    if (!url || url->empty()) {
        state.SkipWithError("KAVO_BENCH_INSURER_URL names no insurer (run scripts/bench)");
        return;
    }
    try {
        plugin().call(9, {std::string("URL"), *url});
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    command(state, 5, {bench::hriInput()}, "{");
}

void emptyCall(benchmark::State& state)
{
    try {
        bench::PluginClient& client = plugin();
        for (auto _ : state)
            benchmark::DoNotOptimize(client.call(0));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// SoftHSM2's C_SignInit and C_Sign with the card's key over a SignedInfo-sized input, in a session of
// this program's own: what the plug-in's commands wait for on the test card.
void softHsmSignature(benchmark::State& state)
{
    try {
        static const cardtest::Pkcs11Library library(KAVO_BENCH_SOFTHSM2_MODULE);
        // Never finalised: the plug-in may share this library's instance.
        static const auto* cryptoki = new cardtest::Cryptoki(library);
        cardtest::Session session(cryptoki->api(), cardtest::findTokenSlot(cryptoki->api(), bench::cardTokenLabel()),
                                  p11::CKF_SERIAL_SESSION);
        session.login(bench::cardPin());
        cardtest::Template search;
        search.number(p11::CKA_CLASS, p11::CKO_PRIVATE_KEY).text(p11::CKA_LABEL, "CPS_PRIV_SIG");
        const auto keys = session.find(search);
        if (keys.empty())
            throw std::runtime_error("no signing key on the test card");
        const cardtest::Bytes signedInfo(600, 'x');
        for (auto _ : state)
            benchmark::DoNotOptimize(session.sign(p11::CKM_SHA256_RSA_PKCS, keys.front(), signedInfo).data());
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("csign/softhsm", softHsmSignature);
    benchmark::RegisterBenchmark("command10/entry", command, 10, std::vector<bench::Argument>{std::string()},
                                 std::string("<Assertion"));
    benchmark::RegisterBenchmark("command11_hri/entry", command, 11, std::vector<bench::Argument>{bench::hriInput()},
                                 std::string("<?xml"));
    const std::string elements = bench::assertionElements(1 << 20);
    benchmark::RegisterBenchmark("command10/host_elements_1MB", command, 10,
                                 std::vector<bench::Argument>{bench::hostElements(elements)},
                                 std::string("<Assertion"));
    benchmark::RegisterBenchmark("command14/template_1MB", command, 14,
                                 std::vector<bench::Argument>{bench::assertionTemplate(elements), std::string()},
                                 std::string("<Assertion"));
    // A few seconds each once, tens of seconds each while a prefix was compared with every one open.
    benchmark::RegisterBenchmark("command10/host_prefixes_200k", command, 10,
                                 std::vector<bench::Argument>{bench::hostPrefixes(200000)}, std::string("<Assertion"))
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    // Each call waits for the insurer's checks (xmlsec1): a fixed count keeps the run short.
    benchmark::RegisterBenchmark("command5_hri/entry", command5)->Iterations(40)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("command8/entry", command, 8, std::vector<bench::Argument>{std::string("Timeout")},
                                 std::string());
    benchmark::RegisterBenchmark("empty_call/entry", emptyCall);
    return true;
}();

} // namespace

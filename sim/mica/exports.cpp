// The C boundary of the simulated MICA library: every entry point traces its call, does its work, and
// returns the code the scenario forces, if any, instead of its own; no exception escapes. Which entry
// points a built library exports is decided by its version script (see sim/CMakeLists.txt).

#include "mica/mica_api.h"
#include "sim/common/export.h"
#include "sim/common/simulator_holder.h"
#include "sim/common/trace.h"
#include "sim/mica/mica_library.h"

#include <mutex>
#include <type_traits>

namespace {

using sim::TraceLine;
using sim::mica::MicaLibrary;

// appendTrace reads this variable again on each call, so setting it during a run redirects later
// entries; the holder is given the same name.
constexpr const char* kTraceVariable = "MICA_SIM_TRACE";

sim::SimulatorHolder<MicaLibrary>& holder()
{
    static sim::SimulatorHolder<MicaLibrary> instance("MICA_SIM_SCENARIO", kTraceVariable);
    return instance;
}

// Builds the trace line before taking the lock, and writes it even when no library is loaded, so a
// test sees every call. forcedCode is asked only after the body has run, so the body's side
// effects, such as filling the version buffer, still happen when a forced code replaces its
// answer.
template <typename Describe, typename Body> std::uint16_t serve(Describe describe, Body body)
{
    try {
        const TraceLine line = describe();
        // One lock covers tracing, the library's work and the use of a forced code, so these stay
        // in call order across threads.
        std::lock_guard lock(holder().mutex());
        MicaLibrary* library = holder().current();
        sim::appendTrace(kTraceVariable, line);
        // A missing library answers kInternalError, the code the header also gives to an invalid
        // scenario.
        if (!library)
            return sim::mica::kInternalError;
        const std::uint16_t code = body(*library);
        return library->forcedCode(line.function()).value_or(code);
    } catch (...) {
        return sim::mica::kInternalError;
    }
}

} // namespace

extern "C" {

SIM_EXPORT std::uint16_t KAVO_STDCALL MICA_Init(void* reserved)
{
    return serve([&] { return TraceLine(mica::kInitName).pointer("reserved", reserved); },
                 [](MicaLibrary& lib) { return lib.init(); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL MICA_Terminer()
{
    return serve([] { return TraceLine(mica::kTerminerName); }, [](MicaLibrary& lib) { return lib.terminer(); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL MICA_LireVersion(char* version)
{
    return serve([] { return TraceLine(mica::kLireVersionName); },
                 [&](MicaLibrary& lib) { return lib.lireVersion(version); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL MICA_ControlePresenceCarteVitale(const char* resource, char* serial,
                                                                       unsigned char* state)
{
    return serve(
        [&] {
            // serial is traced as the caller passed it: empty when asking for the card's number,
            // the expected number otherwise; state is output only and is not traced.
            return TraceLine(mica::kControlePresenceCarteVitaleName).text("resource", resource).text("serial", serial);
        },
        [&](MicaLibrary& lib) { return lib.controlePresence(resource, serial, state); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL MICA_SignatureVitale(const char* resource, const unsigned char* data,
                                                           std::uint32_t dataLength, unsigned char* signature,
                                                           std::uint32_t* signatureLength)
{
    // Only the data length is traced, never its bytes, and dataLength is not passed on to the
    // body.
    return serve(
        [&] { return TraceLine(mica::kSignatureVitaleName).text("resource", resource).number("length", dataLength); },
        [&](MicaLibrary& lib) { return lib.signature(resource, data, signature, signatureLength); });
}

} // extern "C"

// Each exported function must have exactly the pointer type the API header declares, so a
// signature change fails to build.
static_assert(std::is_same_v<decltype(&MICA_Init), mica::InitFunction>);
static_assert(std::is_same_v<decltype(&MICA_Terminer), mica::TerminerFunction>);
static_assert(std::is_same_v<decltype(&MICA_LireVersion), mica::LireVersionFunction>);
static_assert(std::is_same_v<decltype(&MICA_ControlePresenceCarteVitale), mica::ControlePresenceCarteVitaleFunction>);
static_assert(std::is_same_v<decltype(&MICA_SignatureVitale), mica::SignatureVitaleFunction>);

// The C boundary of the simulated reader library: every Lec_ entry point traces its call, applies the
// scenario's forced failure if any, and lets no exception escape.

#include "sc/api_lec.h"
#include "sim/apilec/reader_library.h"
#include "sim/common/export.h"
#include "sim/common/simulator_holder.h"
#include "sim/common/trace.h"

#include <mutex>

namespace {

using sim::TraceLine;
using sim::apilec::CardKind;
using sim::apilec::Error;
using sim::apilec::ForcedFailure;
using sim::apilec::ReaderLibrary;
using sim::apilec::Result;

// The same variable name goes both to the holder and to appendTrace, so both act on one setting.
constexpr const char* kTraceVariable = "APILEC_SIM_TRACE";

// A function-local static, built on the first Lec_ call and then shared by all of them; it is
// given the scenario variable name and the trace variable name.
sim::SimulatorHolder<ReaderLibrary>& holder()
{
    static sim::SimulatorHolder<ReaderLibrary> instance("APILEC_SIM_SCENARIO", kTraceVariable);
    return instance;
}

// Default for entry points that write nothing extra when a failure is forced.
void noExtraOutput(const ForcedFailure&) {}

// `describe` makes the trace line; it runs inside the guard like everything else.
template <typename Describe, typename Body, typename OnForced = decltype(&noExtraOutput)>
std::uint16_t serve(Describe describe, std::uint16_t* error, Body body, OnForced onForced = &noExtraOutput)
{
    Result result;
    try {
        // The description is built before the lock and reads the caller's arguments. The describe
        // lambdas handle null count and length pointers themselves, as -1.
        const TraceLine line = describe();
        // The lock covers the lookup, the trace, the forced-failure check and the body, so
        // concurrent calls run one at a time and trace lines follow the order in which calls are
        // served.
        std::lock_guard lock(holder().mutex());
        ReaderLibrary* library = holder().current();
        // The trace is written before the library is checked, so calls made without a usable
        // scenario still appear.
        sim::appendTrace(kTraceVariable, line);
        if (!library) {
            // No library means the scenario could not be loaded, and every call reports
            // InvalidScenario.
            result = sim::apilec::failure(Error::InvalidScenario);
        } else if (const auto forced = library->forcedFailure(line.function())) {
            result = forced->result;
            onForced(*forced);
        } else {
            result = body(*library);
        }
    } catch (...) {
        result = sim::apilec::failure(Error::Internal);
    }
    // The error pointer is optional: when it is null only the return code reports the outcome.
    if (error)
        *error = result.errorCode;
    return result.returnCode;
}

// Trace line for calls that take only a session number.
TraceLine sessionLine(const char* function, std::uint16_t session)
{
    return TraceLine(function).number("session", session);
}

// Trace line for the insertion and removal waits, which add the timeout.
TraceLine waitLine(const char* function, std::uint16_t session, std::int32_t timeout)
{
    return sessionLine(function, session).number("timeout", timeout);
}

// Trace line shared by both session-opening entry points.
TraceLine openLine(const char* function, const char* configDir, const char* readerKind)
{
    return TraceLine(function).text("config", configDir).text("kind", readerKind);
}

// -1 in the trace marks a null length pointer. The 64-bit result keeps every uint32 value distinct
// from that marker.
std::int64_t lengthOf(const std::uint32_t* length)
{
    return length ? *length : -1;
}

} // namespace

extern "C" {

// The lambdas capture the arguments by reference and run only inside serve, within its try block.
SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_InitLecteurs(const char* configDir, const char* vitaleResource,
                                                       const char* cpsResource, char* output, std::uint16_t* error)
{
    const auto line = [&] {
        return TraceLine("Lec_InitLecteurs")
            .text("config", configDir)
            .text("vitale", vitaleResource)
            .text("cps", cpsResource);
    };
    return serve(line, error,
                 [&](ReaderLibrary& lib) { return lib.init(configDir, vitaleResource, cpsResource, output); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_ListeLecteurs(const char* configDir, sc::apilec::ReaderRecord* records,
                                                        std::uint16_t* count, std::uint16_t* total,
                                                        std::uint16_t* error)
{
    // The trace records the caller's capacity, with -1 when count is null.
    const auto line = [&] {
        return TraceLine("Lec_ListeLecteurs")
            .text("config", configDir)
            .pointer("records", records)
            .number("count", count ? *count : -1);
    };
    return serve(line, error, [&](ReaderLibrary& lib) { return lib.list(configDir, records, count, total); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_OuvertureSessionCPS(const char* configDir, const char* readerKind,
                                                              std::uint16_t* session, std::uint16_t* error)
{
    // Identical to the Vitale opening except for CardKind, which later calls check against the
    // session.
    return serve([&] { return openLine("Lec_OuvertureSessionCPS", configDir, readerKind); }, error,
                 [&](ReaderLibrary& lib) { return lib.open(CardKind::Cps, configDir, readerKind, session); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_OuvertureSessionVitale(const char* configDir, const char* readerKind,
                                                                 std::uint16_t* session, std::uint16_t* error)
{
    return serve([&] { return openLine("Lec_OuvertureSessionVitale", configDir, readerKind); }, error,
                 [&](ReaderLibrary& lib) { return lib.open(CardKind::Vitale, configDir, readerKind, session); });
}

// Closing checks that the session is of the CPS kind.
SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_FermetureSessionCPS(std::uint16_t session, std::uint16_t* error)
{
    return serve([&] { return sessionLine("Lec_FermetureSessionCPS", session); }, error,
                 [&](ReaderLibrary& lib) { return lib.close(CardKind::Cps, session); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_FermetureSessionVitale(std::uint16_t session, std::uint16_t* error)
{
    return serve([&] { return sessionLine("Lec_FermetureSessionVitale", session); }, error,
                 [&](ReaderLibrary& lib) { return lib.close(CardKind::Vitale, session); });
}

// The civility and holder name buffers are filled only when the insertion succeeds.
SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_IntroductionMstCPS(std::uint16_t session, std::int32_t timeout,
                                                             char* civility, char* holderName, std::uint16_t* cardState,
                                                             std::uint16_t* error)
{
    return serve([&] { return waitLine("Lec_IntroductionMstCPS", session, timeout); }, error,
                 [&](ReaderLibrary& lib) { return lib.insertCps(session, timeout, civility, holderName, cardState); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_IntroductionMstVitale(std::uint16_t session, std::int32_t timeout,
                                                                std::uint16_t* cardState, std::uint16_t* error)
{
    return serve([&] { return waitLine("Lec_IntroductionMstVitale", session, timeout); }, error,
                 [&](ReaderLibrary& lib) { return lib.insertVitale(session, timeout, cardState); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_RetraitMhtCPS(std::uint16_t session, std::int32_t timeout,
                                                        std::uint16_t* error)
{
    return serve([&] { return waitLine("Lec_RetraitMhtCPS", session, timeout); }, error,
                 [&](ReaderLibrary& lib) { return lib.remove(CardKind::Cps, session, timeout); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_RetraitMhtVitale(std::uint16_t session, std::int32_t timeout,
                                                           std::uint16_t* error)
{
    return serve([&] { return waitLine("Lec_RetraitMhtVitale", session, timeout); }, error,
                 [&](ReaderLibrary& lib) { return lib.remove(CardKind::Vitale, session, timeout); });
}

// cpsSession is traced alongside the Vitale session, and its length is the caller's buffer
// capacity.
SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_LectureVitale(std::uint16_t vitaleSession, std::uint16_t cpsSession,
                                                        unsigned char* buffer, std::uint32_t* length,
                                                        std::uint16_t* error)
{
    const auto line = [&] {
        return sessionLine("Lec_LectureVitale", vitaleSession)
            .number("cps", cpsSession)
            .number("length", lengthOf(length));
    };
    return serve(line, error,
                 [&](ReaderLibrary& lib) { return lib.readVitale(vitaleSession, cpsSession, buffer, length); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_LectureVitaleDonneesIdentification(std::uint16_t vitaleSession,
                                                                             unsigned char* buffer,
                                                                             std::uint32_t* length,
                                                                             std::uint16_t* error)
{
    const auto line = [&] {
        return sessionLine("Lec_LectureVitaleDonneesIdentification", vitaleSession).number("length", lengthOf(length));
    };
    return serve(line, error,
                 [&](ReaderLibrary& lib) { return lib.readIdentification(vitaleSession, buffer, length); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_ControleCPS(std::uint16_t session, const char* pin, char* validityDate,
                                                      char* appId, char* cardType, char* presentPinCode, char* category,
                                                      std::uint16_t* error)
{
    // The PIN is traced as text.
    const auto line = [&] { return sessionLine("Lec_ControleCPS", session).text("pin", pin); };
    // On a forced failure the body never runs, so the scenario's PIN counter is copied here, but
    // only when both it and the caller's pointer exist.
    const auto writePinCounter = [&](const ForcedFailure& forced) {
        if (forced.presentPinCode && presentPinCode)
            *presentPinCode = *forced.presentPinCode;
    };
    return serve(
        line, error,
        [&](ReaderLibrary& lib) {
            return lib.controlCps(session, pin, validityDate, appId, cardType, presentPinCode, category);
        },
        writePinCounter);
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_Dictionnaire(const char* configDir, std::uint16_t number, const char* text1,
                                                       const char* text2, char* label, std::uint32_t* length,
                                                       std::uint16_t* error)
{
    // The dictionary trace records all three lookup keys and the caller's capacity.
    const auto line = [&] {
        return TraceLine("Lec_Dictionnaire")
            .text("config", configDir)
            .number("number", number)
            .text("text1", text1)
            .text("text2", text2)
            .number("length", lengthOf(length));
    };
    return serve(line, error,
                 [&](ReaderLibrary& lib) { return lib.dictionary(configDir, number, text1, text2, label, length); });
}

SIM_EXPORT std::uint16_t KAVO_STDCALL Lec_InformationsAPI(const char* configDir, char* buffer, std::uint32_t* length,
                                                          std::uint16_t* error)
{
    // The information call traces only its config directory and capacity.
    const auto line = [&] {
        return TraceLine("Lec_InformationsAPI").text("config", configDir).number("length", lengthOf(length));
    };
    return serve(line, error, [&](ReaderLibrary& lib) { return lib.information(configDir, buffer, length); });
}

} // extern "C"

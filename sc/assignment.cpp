/*
 * Resolves the Vitale and CPS resource names and stores them in the shared assignment. "auto"
 * becomes a listed reader of the matching type or the GALSS name. Only an applied pair is passed
 * to Lec_InitLecteurs.
 */
#include "sc/assignment.h"

#include "log/logger.h"
#include "sc/configuration.h"
#include "sc/reader_library.h"
#include "sc/reader_list.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace sc {

namespace {

constexpr char kAuto[] = "auto";

// The first match in list order is taken, so with two Vitale readers the first one listed is used.
std::optional<std::string> firstOfType(const std::vector<ReaderInfo>& readers, ReaderType type)
{
    const auto found = std::find_if(readers.begin(), readers.end(), [&](const ReaderInfo& r) { return r.type == type; });
    if (found == readers.end())
        return std::nullopt;
    return found->name;
}

// The first reader of the type, else the kind's GALSS logical name ("Vitale", "CPS"), which the log lines
// also name it by.
std::string resolveAuto(const std::vector<ReaderInfo>& readers, ReaderType type, const char* kind)
{
    logger::info("Aucun lecteur {} specifié.", kind);
    if (const auto name = firstOfType(readers, type)) {
        logger::info("Lecteur {} PCSC trouvé : {}.", kind, *name);
        return *name;
    }
    logger::info("Aucun lecteur {} PCSC disponible, passage en GALSS", kind);
    return kind;
}

void initialiseReaderLibrary(const core::ResourcePair& pair)
{
    // The buffer has the kInitOutputSize bytes the library requires. Neither its text nor the
    // error code is examined afterwards.
    char output[apilec::kInitOutputSize] = {};
    std::uint16_t error = 0;
    readerLibrary().Lec_InitLecteurs(configurationDirectory().c_str(), pair.vitale.c_str(), pair.cps.c_str(), output,
                                     &error);
}

} // namespace

void assignReaders(std::string vitale, std::string cps, bool apply)
{
    if (apply) {
        if (vitale.empty())
            vitale = kAuto;
        if (cps.empty())
            cps = kAuto;
    }
    // The reader list is fetched only when at least one side is "auto", and only once for both.
    // Example: apply with vitale "" and cps "R1" gives vitale "auto", then the first Vitale reader
    // or else "Vitale".
    if (vitale == kAuto || cps == kAuto) {
        const auto readers = listReaders();
        if (vitale == kAuto)
            vitale = resolveAuto(readers, ReaderType::Vitale, "Vitale");
        if (cps == kAuto)
            cps = resolveAuto(readers, ReaderType::CPX, "CPS");
    }
    core::ResourcePair pair{std::move(vitale), std::move(cps)};
    auto& assignment = core::readerAssignment();
    // Without apply, the pair is kept as given, so an empty name stays empty, and the library is
    // not touched. This recorded pair is what command 16 reports for argument 0.
    if (!apply) {
        assignment.recorded = std::move(pair);
        return;
    }
    assignment.applied = std::move(pair);
    initialiseReaderLibrary(assignment.applied);
}

} // namespace sc

/*
 * Binds MICA's entry points. loadMica tries candidate library files in order, keeps the first that
 * loads in the process-wide MicaState and resolves each entry point by name into its table. Each
 * public wrapper goes through call(), which loads on first use, answers kNotAvailable for an entry
 * still empty and otherwise logs and forwards its arguments. bound is set only by a successful
 * load or by installMicaTable, so a failed search is repeated on the next call.
 */
#include "mica/binding.h"

#include "core/paths.h"
#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "mica/mica_api.h"
#include "mica/state.h"
#include "platform/dynamic_library.h"
#include "platform/library_names.h"

namespace mica {

namespace {

template <typename F>
void resolve(F& entry, const char* name)
{
    // The lookup is done in the library already stored in the state, so loadMica must move the
    // library in before resolving.
    entry = micaState().library.function<F>(name);
    // A name the library lacks is logged here; that entry stays empty and its wrapper answers
    // kNotAvailable.
    if (!entry)
        logger::error("Chargement de la fonction {} échoué.", name);
}

// Calls one entry point through its wrapper's steps.
template <typename F, typename... Args>
std::uint16_t call(F MicaTable::*entry, const char* name, Args... args)
{
    // An installed table skips loading. A failed load leaves bound false and the entry empty, so
    // this call answers kNotAvailable and the next one searches again.
    if (!micaState().bound)
        loadMica();
    const F function = micaState().table.*entry;
    if (!function)
        return kNotAvailable;
    logger::info("MICA: Appel à {}.", name);
    return function(args...);
}

} // namespace

platform::DynamicLibrary loadFirstCandidate(const std::filesystem::path& pluginFolder)
{
    // The order of the candidates decides which library wins, because the loop returns the first
    // that opens.
    const auto candidates = platform::micaLibraryCandidates(core::environmentVariable("PROGRAMFILES"), pluginFolder);
    for (const auto& candidate : candidates) {
        const std::string shown = candidate.generic_string();
        logger::info("Essai {}", shown);
        // make_preferred gives the system's separators for opening; the log shows the generic
        // form.
        auto library = platform::DynamicLibrary::open(std::filesystem::path(candidate).make_preferred());
        if (library) {
            logger::info("Chargement réussi. Chemin de la biliothèque: {}", shown);
            return library;
        }
        logger::info("    => échoué, continue...");
    }
    return {};
}

MicaState& micaState() { return core::process().mica.get(); }

void installMicaTable(const MicaTable& table)
{
    MicaState& mica = micaState();
    mica.table = table;
    mica.bound = true;
}

void loadMica()
{
    logger::info("Chargement de la bibliothèque MICA.");
    auto library = loadFirstCandidate(paths::modulePath().parent_path());
    if (!library) {
        logger::error("Chargement de la bibliothèque MICA échoué.");
        return;
    }
    MicaState& mica = micaState();
    mica.library = std::move(library);
    mica.bound = true;
    logger::info("Chargement des fonctions MICA");
    MicaTable& table = mica.table;
    resolve(table.init, kInitName);
    resolve(table.terminer, kTerminerName);
    resolve(table.lireVersion, kLireVersionName);
    resolve(table.controlePresenceCarteVitale, kControlePresenceCarteVitaleName);
    resolve(table.signatureVitale, kSignatureVitaleName);
    logger::info("Chargement des fonctions terminé");
}

std::uint16_t MICA_Init(void* reserved) { return call(&MicaTable::init, kInitName, reserved); }

std::uint16_t MICA_Terminer() { return call(&MicaTable::terminer, kTerminerName); }

std::uint16_t MICA_LireVersion(char* version) { return call(&MicaTable::lireVersion, kLireVersionName, version); }

std::uint16_t MICA_ControlePresenceCarteVitale(const char* resource, char* serial, unsigned char* state)
{
    return call(&MicaTable::controlePresenceCarteVitale, kControlePresenceCarteVitaleName, resource, serial, state);
}

} // namespace mica

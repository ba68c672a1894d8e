#include "mica/binding.h"

#include "log/logger.h"
#include "mica/mica_api.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/library_names.h"
#include "plugin/paths.h"

namespace mica {

namespace {

struct MicaBinding {
    InitFunction init = nullptr;
    TerminerFunction terminer = nullptr;
    LireVersionFunction lireVersion = nullptr;
    ControlePresenceCarteVitaleFunction controlePresenceCarteVitale = nullptr;
    SignatureVitaleFunction signatureVitale = nullptr; // resolved, never called
    platform::DynamicLibrary library;
};

// The binding is never destroyed, so MICA stays loaded until the process ends. Releasing it from the
// plug-in's own unload would run the loader from inside the plug-in's finalisation: the plug-in could then
// be unmapped under the code releasing it (and Windows forbids freeing a library while detaching one).
MicaBinding& binding()
{
    struct NeverDestroyed {
        union {
            MicaBinding value;
        };
        NeverDestroyed() : value() {}
        ~NeverDestroyed() {}
    };
    static NeverDestroyed holder;
    return holder.value;
}

template <typename F>
void resolve(F& entry, const char* name)
{
    entry = binding().library.function<F>(name);
    if (!entry)
        logger::error("Chargement de la fonction {} échoué.", name);
}

platform::DynamicLibrary loadFirstCandidate()
{
    const auto candidates = platform::micaLibraryCandidates(platform::environmentVariable("PROGRAMFILES"),
                                                            paths::modulePath().parent_path());
    for (const auto& candidate : candidates) {
        const std::string shown = candidate.generic_string();
        logger::info("Essai {}", shown);
        auto library = platform::DynamicLibrary::open(std::filesystem::path(candidate).make_preferred());
        if (library) {
            logger::info("Chargement réussi. Chemin de la biliothèque: {}", shown);
            return library;
        }
        logger::info("    => échoué, continue...");
    }
    return {};
}

// Calls one entry point through its wrapper's steps.
template <typename F, typename... Args>
std::uint16_t call(F MicaBinding::*entry, const char* name, Args... args)
{
    if (!binding().library)
        loadMica();
    const F function = binding().*entry;
    if (!function)
        return kNotAvailable;
    logger::info("MICA: Appel à {}.", name);
    return function(args...);
}

} // namespace

void loadMica()
{
    logger::info("Chargement de la bibliothèque MICA.");
    auto library = loadFirstCandidate();
    if (!library) {
        logger::error("Chargement de la bibliothèque MICA échoué.");
        return;
    }
    MicaBinding& mica = binding();
    mica.library = std::move(library);
    logger::info("Chargement des fonctions MICA");
    resolve(mica.init, kInitName);
    resolve(mica.terminer, kTerminerName);
    resolve(mica.lireVersion, kLireVersionName);
    resolve(mica.controlePresenceCarteVitale, kControlePresenceCarteVitaleName);
    resolve(mica.signatureVitale, kSignatureVitaleName);
    logger::info("Chargement des fonctions terminé");
}

std::uint16_t MICA_Init(void* reserved) { return call(&MicaBinding::init, kInitName, reserved); }

std::uint16_t MICA_Terminer() { return call(&MicaBinding::terminer, kTerminerName); }

std::uint16_t MICA_LireVersion(char* version) { return call(&MicaBinding::lireVersion, kLireVersionName, version); }

std::uint16_t MICA_ControlePresenceCarteVitale(const char* resource, char* serial, unsigned char* state)
{
    return call(&MicaBinding::controlePresenceCarteVitale, kControlePresenceCarteVitaleName, resource, serial, state);
}

} // namespace mica

/*
 * Finds and loads the card's PKCS#11 library file, or takes a caller's function list, and
 * initialises it before handing it out. Every copy shares one Loaded record holding the file, its
 * function list, the initialisation flags and the watcher. Loading runs in a fixed order: open a
 * candidate, find C_GetFunctionList, call it, store the list, then initialise. finish and the
 * Loaded destructor call C_Finalize only when this process's C_Initialize answered CKR_OK.
 */
#include "crypto/card_library.h"

#include "core/paths.h"
#include "core/seams.h"
#include "crypto/exception.h"
#include "platform/library_names.h"

#include <fmt/format.h>

namespace crypto {

using namespace pkcs11;

namespace {

// Candidates are tried in the platform's order, each logged before it is tried; an empty
// DynamicLibrary comes back when none opens.
platform::DynamicLibrary openFirstCandidate(const std::filesystem::path& pluginFolder)
{
    const auto candidates = platform::cryptoLibraryCandidates(core::environmentVariable("SYSTEMROOT"), pluginFolder);
    for (const auto& candidate : candidates) {
        logger::info("Chargement de la cryptolib: {}", candidate.string());
        if (auto library = platform::DynamicLibrary::open(candidate))
            return library;
    }
    return {};
}

} // namespace

// The plug-in folder is the folder holding this module.
CardLibrary CardLibrary::loadFirstCandidate() { return loadFirstCandidateIn(paths::modulePath().parent_path()); }

CardLibrary CardLibrary::loadFirstCandidateIn(const std::filesystem::path& pluginFolder)
{
    CardLibrary card;
    // Loaded exists before anything can throw, so a failure unloads the file through its
    // destructor without C_Finalize, since initialised is still false.
    card.loaded_ = std::make_shared<Loaded>();
    card.loaded_->library = openFirstCandidate(pluginFolder);
    if (!card.loaded_->library)
        throw Exception("Impossible de charger la cryptolib.", -1);
    const auto getFunctionList = card.loaded_->library.function<CK_C_GetFunctionList>("C_GetFunctionList");
    if (!getFunctionList)
        throw Exception("Impossible de charger les composants de la cryptolib.", -1);
    CK_FUNCTION_LIST* functions = nullptr;
    // A CKR_OK answer with a null list still fails, with code -1.
    const CK_RV rv = getFunctionList(&functions);
    if (rv != CKR_OK || !functions)
        throw Exception("Erreur de chargement des composants de la cryptolib.",
                        rv != CKR_OK ? static_cast<std::int32_t>(rv) : -1);
    card.loaded_->functions = functions;
    card.initialise();
    return card;
}

CardLibrary CardLibrary::withFunctions(CK_FUNCTION_LIST& functions)
{
    CardLibrary card;
    card.loaded_ = std::make_shared<Loaded>();
    // No file is loaded here, so fileName() stays empty and the caller keeps ownership of the
    // list.
    card.loaded_->functions = &functions;
    card.initialise();
    return card;
}

// CKR_CRYPTOKI_ALREADY_INITIALIZED (another user of the library in the process) counts as done, with a
// warning; that user's library is then never finalised here.
void CardLibrary::initialise()
{
    logger::debug("C_Initialize begin.");
    const auto start = loaded_->functions->C_Initialize;
    // A list without C_Initialize counts as CKR_FUNCTION_NOT_SUPPORTED, which throws below.
    const CK_RV rv = start ? start(nullptr) : CKR_FUNCTION_NOT_SUPPORTED;
    logger::debug("C_Initialize end.");
    if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED)
        logger::warn("Cryptolib déjà initialisé.");
    else if (rv != CKR_OK)
        throw Exception("Erreur d'initialisation de la cryptolib.", static_cast<std::int32_t>(rv));
    loaded_->initialised = true;
    // After CKR_CRYPTOKI_ALREADY_INITIALIZED this stays false, so finish leaves C_Finalize to the
    // other user.
    loaded_->initialisedHere = rv == CKR_OK;
}

std::string CardLibrary::version() const
{
    CK_INFO info{};
    // Going through call lets the watcher see C_GetInfo too; major 2, minor 5 gives "2.05".
    if (call("C_GetInfo", &CK_FUNCTION_LIST::C_GetInfo, &info) != CKR_OK)
        return {};
    return fmt::format("{}.{:02}", info.libraryVersion.major, info.libraryVersion.minor);
}

void CardLibrary::watch(Watcher watcher) const
{
    // A default-constructed library has no record, so the watcher is dropped.
    if (loaded_)
        loaded_->watcher = std::move(watcher);
}

void CardLibrary::finish() const
{
    if (loaded_)
        loaded_->finish();
}

void CardLibrary::Loaded::finish()
{
    // Clearing initialised stops a second C_Finalize when an explicit finish is followed by the
    // destructor; C_Finalize's answer is ignored.
    if (initialised && initialisedHere && functions->C_Finalize) {
        logger::debug("C_Finalize begin.");
        functions->C_Finalize(nullptr);
        logger::debug("C_Finalize end.");
    }
    initialised = false;
}

} // namespace crypto

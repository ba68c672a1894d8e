#include "crypto/card_library.h"

#include "core/paths.h"
#include "core/seams.h"
#include "crypto/exception.h"
#include "crypto/library_call.h"
#include "log/logger.h"
#include "platform/library_names.h"

namespace crypto {

using namespace pkcs11;

namespace {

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

CardLibrary CardLibrary::loadFirstCandidate() { return loadFirstCandidateIn(paths::modulePath().parent_path()); }

CardLibrary CardLibrary::loadFirstCandidateIn(const std::filesystem::path& pluginFolder)
{
    CardLibrary card;
    card.loaded_ = std::make_shared<Loaded>();
    card.loaded_->library = openFirstCandidate(pluginFolder);
    if (!card.loaded_->library)
        throw Exception("Impossible de charger la cryptolib.", -1);
    const auto getFunctionList = card.loaded_->library.function<CK_C_GetFunctionList>("C_GetFunctionList");
    if (!getFunctionList)
        throw Exception("Impossible de charger les composants de la cryptolib.", -1);
    CK_FUNCTION_LIST* functions = nullptr;
    const CK_RV rv = getFunctionList(&functions);
    if (rv != CKR_OK || !functions)
        throw Exception("Erreur de chargement des composants de la cryptolib.",
                        rv != CKR_OK ? static_cast<std::int32_t>(rv) : -1);
    card.loaded_->functions = functions;
    return card;
}

CardLibrary CardLibrary::withFunctions(CK_FUNCTION_LIST& functions)
{
    CardLibrary card;
    card.loaded_ = std::make_shared<Loaded>();
    card.loaded_->functions = &functions;
    return card;
}

void CardLibrary::initialise()
{
    if (!loaded_ || !loaded_->functions)
        throw Exception("Cryptolib non initialisé.", -1);
    if (loaded_->initialised)
        return;
    const CK_RV rv = callLibrary("C_Initialize", loaded_->functions->C_Initialize, nullptr);
    if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED)
        logger::warn("Cryptolib déjà initialisé.");
    else if (rv != CKR_OK)
        throw Exception("Erreur d'initialisation de la cryptolib.", static_cast<std::int32_t>(rv));
    loaded_->initialised = true;
}

} // namespace crypto

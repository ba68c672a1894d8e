#include "crypto/card_library.h"

#include "core/paths.h"
#include "core/seams.h"
#include "crypto/exception.h"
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
    card.library_ = openFirstCandidate(pluginFolder);
    if (!card.library_)
        throw Exception("Impossible de charger la cryptolib.", -1);
    const auto getFunctionList = card.library_.function<CK_C_GetFunctionList>("C_GetFunctionList");
    if (!getFunctionList)
        throw Exception("Impossible de charger les composants de la cryptolib.", -1);
    const CK_RV rv = getFunctionList(&card.functions_);
    if (rv != CKR_OK || !card.functions_)
        throw Exception("Erreur de chargement des composants de la cryptolib.",
                        rv != CKR_OK ? static_cast<std::int32_t>(rv) : -1);
    return card;
}

CardLibrary CardLibrary::withFunctions(CK_FUNCTION_LIST& functions)
{
    CardLibrary card;
    card.functions_ = &functions;
    return card;
}

} // namespace crypto

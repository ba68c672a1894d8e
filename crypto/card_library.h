#pragma once
// The card's PKCS#11 library: the file found among the candidates and its function list, reached only
// through C_GetFunctionList. Loading is apart from the session so that a test can hand a session a
// function list of its own, with no library loaded.
//
// Copies share one loaded library: it is unloaded when the last copy goes. The process keeps one copy for
// good (crypto/card_access.h), since card libraries may not survive being unloaded and loaded again
// without C_Finalize, which is never called.

#include "crypto/pkcs11_types.h"
#include "platform/dynamic_library.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace crypto {

class CardLibrary {
public:
    CardLibrary() = default;

    // Loads the first candidate that loads and takes its function list. Throws crypto::Exception
    // ("Impossible de charger la cryptolib.", "... les composants ...", "Erreur de chargement ...").
    static CardLibrary loadFirstCandidate();
    // The same among the candidates of another plug-in folder (a support tool looking at a bundle).
    static CardLibrary loadFirstCandidateIn(const std::filesystem::path& pluginFolder);
    // A function list of the caller's (a test double), which must outlive the sessions using it.
    static CardLibrary withFunctions(pkcs11::CK_FUNCTION_LIST& functions);

    pkcs11::CK_FUNCTION_LIST* functions() const { return loaded_ ? loaded_->functions : nullptr; }
    // The file loaded; empty for a caller's function list.
    std::filesystem::path fileName() const { return loaded_ ? loaded_->library.fileName() : std::filesystem::path(); }

    // C_Initialize, once for all the copies: CKR_CRYPTOKI_ALREADY_INITIALIZED (another user of the library
    // in the process) counts as done, with a warning. Throws ("Erreur d'initialisation de la cryptolib.", rv).
    void initialise();

private:
    struct Loaded {
        platform::DynamicLibrary library;
        pkcs11::CK_FUNCTION_LIST* functions = nullptr;
        bool initialised = false;
    };
    std::shared_ptr<Loaded> loaded_;
};

// What a session calls to get its library; CardLibrary::loadFirstCandidate unless a test says otherwise.
using CardLibraryLoader = std::function<CardLibrary()>;

} // namespace crypto

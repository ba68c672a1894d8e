#pragma once
// The card's PKCS#11 library: the file found among the candidates and its function list, reached only
// through C_GetFunctionList. Loading is apart from the session so that a test can hand a session a
// function list of its own, with no library loaded.

#include "crypto/pkcs11_types.h"
#include "platform/dynamic_library.h"

#include <filesystem>
#include <functional>

namespace crypto {

class CardLibrary {
public:
    // Loads the first candidate that loads and takes its function list. Throws crypto::Exception
    // ("Impossible de charger la cryptolib.", "... les composants ...", "Erreur de chargement ...").
    static CardLibrary loadFirstCandidate();
    // The same among the candidates of another plug-in folder (a support tool looking at a bundle).
    static CardLibrary loadFirstCandidateIn(const std::filesystem::path& pluginFolder);
    // A function list of the caller's (a test double), which must outlive the sessions using it.
    static CardLibrary withFunctions(pkcs11::CK_FUNCTION_LIST& functions);

    pkcs11::CK_FUNCTION_LIST* functions() const { return functions_; }
    // The file loaded; empty for a caller's function list.
    std::filesystem::path fileName() const { return library_.fileName(); }

private:
    platform::DynamicLibrary library_;
    pkcs11::CK_FUNCTION_LIST* functions_ = nullptr;
};

// What a session calls to get its library; CardLibrary::loadFirstCandidate unless a test says otherwise.
using CardLibraryLoader = std::function<CardLibrary()>;

} // namespace crypto

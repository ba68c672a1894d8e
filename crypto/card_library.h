#pragma once
// The card's PKCS#11 library: the file found among the candidates and its function list, reached only
// through C_GetFunctionList, initialised as it is made. Loading is apart from the session so that a session
// is always built on a library that works, and a test can hand one a function list of its own.
//
// Copies share one loaded library. Ending it (finish) calls C_Finalize when this process's C_Initialize
// started it, before the last copy unloads it: a library unloaded while still initialised may crash when
// it is loaded and initialised again in the same process (opencryptoki did).

#include "crypto/pkcs11_types.h"
#include "log/logger.h"
#include "platform/dynamic_library.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace crypto {

class CardLibrary {
public:
    // Sees the return value of every call made into the library (the card owner watches for a card gone).
    using Watcher = std::function<void(const char* function, pkcs11::CK_RV rv)>;

    CardLibrary() = default;

    // Loads the first candidate that loads, takes its function list and initialises it. Throws
    // crypto::Exception ("Impossible de charger la cryptolib.", "... les composants ...", "Erreur de
    // chargement ...", "Erreur d'initialisation de la cryptolib.").
    static CardLibrary loadFirstCandidate();
    // The same among the candidates of another plug-in folder (a support tool looking at a bundle).
    static CardLibrary loadFirstCandidateIn(const std::filesystem::path& pluginFolder);
    // A function list of the caller's (a test double), initialised; it must outlive every copy.
    static CardLibrary withFunctions(pkcs11::CK_FUNCTION_LIST& functions);

    // Initialised and not finished: calls may be made.
    bool ready() const { return loaded_ && loaded_->initialised; }
    // The file loaded; empty for a caller's function list.
    std::filesystem::path fileName() const { return loaded_ ? loaded_->library.fileName() : std::filesystem::path(); }
    // "major.minor" of the library, the minor number on two digits at least; empty when unknown.
    std::string version() const;

    void watch(Watcher watcher) const;
    // C_Finalize when this process initialised the library (one that another user in the process had
    // initialised is left to it); every copy is then unusable, and the file is unloaded with the last one.
    void finish() const;

    // One call into the library between its two DEBUG lines "<function> begin." and "<function> end.". A
    // function the list leaves empty answers CKR_FUNCTION_NOT_SUPPORTED; a finished library
    // CKR_CRYPTOKI_NOT_INITIALIZED.
    template <typename Member, typename... Args>
    pkcs11::CK_RV call(const char* name, Member member, Args&&... args) const
    {
        logger::debug("{} begin.", name);
        pkcs11::CK_RV rv = pkcs11::CKR_CRYPTOKI_NOT_INITIALIZED;
        if (ready()) {
            const auto function = loaded_->functions->*member;
            rv = function ? function(std::forward<Args>(args)...) : pkcs11::CKR_FUNCTION_NOT_SUPPORTED;
        }
        logger::debug("{} end.", name);
        if (loaded_ && loaded_->watcher)
            loaded_->watcher(name, rv);
        return rv;
    }

private:
    struct Loaded {
        Loaded() = default;
        Loaded(const Loaded&) = delete;
        Loaded& operator=(const Loaded&) = delete;
        // Finished before the file goes, whoever lets go of it last.
        ~Loaded() { finish(); }
        void finish();

        platform::DynamicLibrary library; // declared first: unloaded last
        pkcs11::CK_FUNCTION_LIST* functions = nullptr;
        bool initialised = false;
        bool initialisedHere = false; // C_Initialize answered CKR_OK, not "already initialised"
        Watcher watcher;
    };

    void initialise();

    std::shared_ptr<Loaded> loaded_;
};

// Where the card owner gets its library; CardLibrary::loadFirstCandidate unless a test says otherwise.
using CardLibraryLoader = std::function<CardLibrary()>;

} // namespace crypto

#pragma once
// The one owner of the process's access to the CPS card: the card library (loaded and initialised once
// for the process, never unloaded nor finalised), the process-wide session, the choice of its reader slot
// and the stored CPS code. Commands and the assertion reach the card only through it.
//
// Why the library stays: a PKCS#11 library unloaded without C_Finalize may crash when it is loaded and
// initialised again in the same process, and C_Finalize would end the sessions of any other user of the
// library in the process. Command 3 and selector -2 end the session and forget the code instead.

#include "crypto/card_library.h"
#include "crypto/cps_code.h"
#include "crypto/session.h"

#include <functional>
#include <memory>
#include <string>

namespace crypto {

class CardAccess {
public:
    // The CPS reader resource the slot choice looks for (the applied one of the reader assignment).
    using ReaderName = std::function<std::string()>;

    CardAccess(CpsCode::Clock clock, ReaderName cpsReader);
    CardAccess(const CardAccess&) = delete;
    CardAccess& operator=(const CardAccess&) = delete;

    CpsCode& code() { return code_; }
    // Tests: where the library comes from, before it is first loaded.
    void setLoader(CardLibraryLoader loader) { loader_ = std::move(loader); }

    // The process-wide session, or null.
    std::shared_ptr<Session> session() const { return session_; }
    // The process-wide session, created and loaded (library loaded and initialised) when there is none.
    // The new session stays even when loading fails.
    std::shared_ptr<Session> getOrCreate();
    // Drops the process-wide session (command 3, selector -2); the library stays loaded.
    void release() { session_.reset(); }

    // The guard of the signing commands: the stored code must be valid; a code entered since the last use
    // is checked by the card and the process-wide session opened afresh and logged in with it.
    void requireCode();
    // The process-wide session, opened on the CPS slot when it is not, and logged in with the stored code
    // when `logIn` and the code is valid.
    std::shared_ptr<Session> openedSession(bool logIn);
    // The session of the guard, or one re-established with the stored code when the guard did not run.
    std::shared_ptr<Session> guardedSession();
    // The data objects of the query (command 27): the session is opened, and logged in for private ones
    // when a valid code is stored. Failures of the opening and the login are thrown.
    DataObjects readObjects(const DataObjectQuery& query);

    // "major.minor" of the library on a short-lived session of its own; fails when it cannot be loaded.
    std::string libraryVersion();

private:
    CardLibraryLoader sharedLibrary();
    void open(Session& session);
    void trialLogin(const CpsCode& code);
    void reestablish(CpsCode& code);

    CardLibraryLoader loader_ = CardLibrary::loadFirstCandidate;
    CardLibrary library_; // loaded on first use, kept for the process's life
    ReaderName cpsReader_;
    std::shared_ptr<Session> session_;
    CpsCode code_;
};

// The process's card access.
CardAccess& card();

} // namespace crypto

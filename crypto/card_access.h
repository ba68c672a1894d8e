#pragma once
// The one owner of the process's access to the CPS card: the card library (loaded and initialised on first
// use, finished by command 3 and selector -2 and initialised again on the next use), the process-wide
// session built on it, the choice of its reader slot and the stored CPS code. Commands and the assertion
// reach the card only through it (crypto::card()).
//
// The code's way is one sequence: the stored code checked, judged by the card once per entry (a trial
// login on a session of its own), the process-wide session opened and logged in, then the command's work.
// A failure forgets the code, unless the card or its connection went away: the card did not judge it.
//
// One way back after a fault: when a call answers that the card or its connection went away
// (crypto/card_loss.h), or the token no longer knows the process's session, the library is finished and
// initialised afresh before the next card use, and the log says why.

#include "crypto/card_library.h"
#include "crypto/cps_code.h"
#include "crypto/exception.h"
#include "crypto/session.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace crypto {

class CardAccess {
public:
    // The CPS reader resource the slot choice looks for (the applied one of the reader assignment).
    using ReaderName = std::function<std::string()>;
    // Whether a command's session is logged in with the stored code (when it is valid).
    enum class Login { no, withValidCode };

    CardAccess(CpsCode::Clock clock, ReaderName cpsReader);
    ~CardAccess();
    CardAccess(const CardAccess&) = delete;
    CardAccess& operator=(const CardAccess&) = delete;

    CpsCode& code() { return code_; }
    // Tests: where the library comes from. Refused (std::logic_error) while a library is loaded.
    void setLoader(CardLibraryLoader loader);

    // Start-up: the card library loaded and initialised; its failures are counted.
    void start();
    int failedStarts() const { return failedStarts_; }
    // Command 3 and selector -2: the session closed, the library finished (C_Finalize); the next card use
    // takes the library again and initialises it.
    void end();

    // The process-wide session, or null (commands 6 and 7 look at it).
    std::shared_ptr<Session> session() const { return session_; }
    // The guard of the signing commands: the stored code must be valid; a code entered since the last use
    // is judged by the card and the process-wide session opened afresh and logged in with it.
    void requireCode();
    // The process-wide session ready for a command's work: opened on the CPS slot, logged in when asked and
    // the stored code is valid.
    std::shared_ptr<Session> readySession(Login login);
    // The data objects of the query (command 27), private ones after a login with a valid stored code.
    DataObjects readObjects(const DataObjectQuery& query);
    // "major.minor" of the card library; fails when it cannot be loaded.
    std::string libraryVersion();

    // After a failed command: the code is forgotten, so that a refused one is never presented again by
    // itself; kept when the failure is the card or its connection gone (`cardFailure`, the card's error).
    void forgetCodeAfter(const Exception* cardFailure);

private:
    const CardLibrary& library();
    Session& processSession();
    void open(Session& session);
    void verify();
    void trialLogin();
    void reestablish();
    // Before a card use: the library started again when the card went away, and a session the token no
    // longer knows noticed.
    void recover();
    void restartIfLost();
    void noteReturnValue(const char* function, pkcs11::CK_RV rv);
    // Runs the card work; its failure forgets the code as forgetCodeAfter says.
    template <typename Work>
    decltype(auto) withCodeRule(Work&& work);

    CardLibraryLoader loader_ = CardLibrary::loadFirstCandidate;
    std::optional<CardLibrary> library_;
    // The library last finished, whose file stays loaded: opencryptoki's, unloaded even after C_Finalize,
    // crashes the host when it is loaded and initialised again. Loading the file again takes the same one.
    std::optional<CardLibrary> retired_;
    ReaderName cpsReader_;
    std::shared_ptr<Session> session_;
    CpsCode code_;
    std::optional<std::string> lost_; // why the library must be started again
    bool recovering_ = false;         // started again for a card gone, no session opened since
    bool tokenWorked_ = false;        // a session opened or a login succeeded on this card library
    int failedStarts_ = 0;
};

// The process's card access: the one way to the card owner.
CardAccess& card();

} // namespace crypto

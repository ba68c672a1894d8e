/*
 * Works on a given CpsCode: a trial login on a throwaway session loaded on its own, and
 * re-creation of the process-wide session on the applied CPS reader.
 */
#include "crypto/code_check.h"
#include "core/reader_assignment.h"

#include "crypto/cps_code.h"
#include "crypto/session.h"

namespace crypto {

namespace {

void trialLogin(const CpsCode& code)
{
    Session trial;
    trial.load();
    trial.openSession(0, core::readerAssignment().applied.cps);
    trial.login(code);
}

} // namespace

void verify(CpsCode& code) { code.verify(trialLogin); }

void reestablish(CpsCode& code)
{
    verify(code);
    std::shared_ptr<Session> session = processSession();
    if (!session)
        session = Session::getOrCreate();
    // Closing a logged-in session first lets the reopened one be logged in with the newly entered
    // code.
    if (session->isLoggedIn())
        session->closeSession();
    session->openSession(0, core::readerAssignment().applied.cps);
    const auto state = session->getSessionInfo().state;
    if (state == pkcs11::CKS_RO_PUBLIC_SESSION || state == pkcs11::CKS_RW_PUBLIC_SESSION)
        session->login(code);
}

void requireCode() { CpsCode::instance().requireCode(reestablish); }

} // namespace crypto

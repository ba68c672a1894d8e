#include "crypto/card_access.h"

namespace crypto {

CardAccess::CardAccess(CpsCode::Clock clock, ReaderName cpsReader)
    : cpsReader_(std::move(cpsReader)), code_(std::move(clock))
{
}

CardLibraryLoader CardAccess::sharedLibrary()
{
    return [this] {
        if (!library_.functions())
            library_ = loader_();
        return library_;
    };
}

void CardAccess::open(Session& session) { session.openSession(0, cpsReader_()); }

std::shared_ptr<Session> CardAccess::getOrCreate()
{
    if (!session_) {
        session_ = std::make_shared<Session>(sharedLibrary());
        session_->load();
    }
    return session_;
}

void CardAccess::trialLogin(const CpsCode& code)
{
    // The card must judge the new code itself: a token the process is logged into would take any code
    // as already logged in.
    if (session_ && session_->isLoggedIn())
        session_->logout();
    Session trial(sharedLibrary());
    trial.load();
    open(trial);
    trial.login(code);
}

void CardAccess::reestablish(CpsCode& code)
{
    code.verify([this](const CpsCode& entered) { trialLogin(entered); });
    const auto session = getOrCreate();
    if (session->isLoggedIn())
        session->closeSession();
    open(*session);
    const auto state = session->getSessionInfo().state;
    if (state == pkcs11::CKS_RO_PUBLIC_SESSION || state == pkcs11::CKS_RW_PUBLIC_SESSION)
        session->login(code);
}

void CardAccess::requireCode()
{
    code_.requireCode([this](CpsCode& code) { reestablish(code); });
}

std::shared_ptr<Session> CardAccess::openedSession(bool logIn)
{
    const auto session = getOrCreate();
    if (!session->isOpen())
        open(*session);
    if (logIn && !session->isLoggedIn() && code_.valid())
        session->login(code_);
    return session;
}

std::shared_ptr<Session> CardAccess::guardedSession()
{
    if (session_)
        return session_;
    reestablish(code_);
    return session_;
}

DataObjects CardAccess::readObjects(const DataObjectQuery& query)
{
    return openedSession(query.isPrivate)->findDataObjects(query);
}

std::string CardAccess::libraryVersion()
{
    Session session(sharedLibrary());
    session.load();
    return session.libraryVersion();
}

} // namespace crypto

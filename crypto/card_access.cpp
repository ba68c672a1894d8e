#include "crypto/card_access.h"

#include "crypto/card_loss.h"
#include "crypto/exception.h"
#include "crypto/return_values.h"
#include "log/logger.h"

#include <cstring>
#include <stdexcept>

namespace crypto {

using namespace pkcs11;

CardAccess::CardAccess(CpsCode::Clock clock, ReaderName cpsReader)
    : cpsReader_(std::move(cpsReader)), code_(std::move(clock))
{
}

CardAccess::~CardAccess() { end(); }

void CardAccess::setLoader(CardLibraryLoader loader)
{
    if (library_)
        throw std::logic_error("the card library is already loaded: set its loader before");
    loader_ = std::move(loader);
}

const CardLibrary& CardAccess::library()
{
    if (!library_) {
        try {
            library_ = loader_();
        } catch (const Exception&) {
            // A library that does not start judged no code: the card's software or service is away.
            recovering_ = true;
            throw;
        }
        library_->watch([this](const char* function, CK_RV rv) { noteReturnValue(function, rv); });
    }
    return *library_;
}

void CardAccess::start()
{
    try {
        library();
    } catch (const Exception&) {
        ++failedStarts_;
        throw;
    }
}

void CardAccess::end()
{
    recovering_ = false;
    session_.reset();
    if (library_) {
        library_->finish();
        retired_ = std::move(library_);
    }
    library_.reset();
    lost_.reset();
}

void CardAccess::noteReturnValue(const char* function, CK_RV rv)
{
    const bool opensOrLogsIn = std::strcmp(function, "C_OpenSession") == 0 || std::strcmp(function, "C_Login") == 0;
    if (succeeded(rv) && opensOrLogsIn) {
        tokenWorked_ = true;
        recovering_ = false;
    } else if (!lost_ && meansCardGone(rv, tokenWorked_))
        lost_ = lossReason(function, rv);
}

void CardAccess::restartIfLost()
{
    if (!lost_)
        return;
    logger::warn("La carte CPS ou sa connexion a disparu ({}) : la cryptolib est réinitialisée.", *lost_);
    end();
    recovering_ = true;
    // The next guarded command opens the process-wide session again with the stored code.
    code_.markUsed(0);
}

void CardAccess::recover()
{
    restartIfLost();
    if (session_ && session_->isOpen()) {
        try {
            session_->getSessionInfo();
            session_->tokenInfo(session_->slot());
        } catch (const Exception&) {
            // What the answer means is the watcher's to say.
        }
    }
    restartIfLost();
}

void CardAccess::forgetCodeAfter(const Exception* cardFailure)
{
    // The card gone during the command, or not back since: only a refusal of the code itself counts.
    const bool cardGone =
        cardFailure && (lost_ || recovering_) && !isPinError(static_cast<std::uint32_t>(cardFailure->code()));
    if (!cardGone)
        code_.forget();
}

template <typename Work>
decltype(auto) CardAccess::withCodeRule(Work&& work)
{
    try {
        return work();
    } catch (const Exception& e) {
        forgetCodeAfter(&e);
        throw;
    } catch (...) {
        forgetCodeAfter(nullptr);
        throw;
    }
}

Session& CardAccess::processSession()
{
    if (!session_)
        session_ = std::make_shared<Session>(library());
    return *session_;
}

void CardAccess::open(Session& session)
{
    try {
        session.openSession(0, cpsReader_());
    } catch (const Exception&) {
        // A library started again for a card gone may only see the card come back once started again
        // (SoftHSM2 reads its tokens when initialised).
        if (recovering_ && !lost_)
            lost_ = "aucune carte CPS trouvée depuis la dernière réinitialisation";
        throw;
    }
}

void CardAccess::trialLogin()
{
    // The card must judge the new code itself: a token the process is logged into would take any code
    // as already logged in.
    if (session_ && session_->isLoggedIn())
        session_->logout();
    Session trial(library());
    open(trial);
    trial.login(code_);
}

void CardAccess::verify()
{
    if (code_.verified())
        return;
    code_.requireFresh();
    trialLogin();
    code_.markVerified();
}

void CardAccess::reestablish()
{
    Session& session = processSession();
    if (session.isLoggedIn())
        session.closeSession();
    open(session);
    const auto state = session.getSessionInfo().state;
    if (state == CKS_RO_PUBLIC_SESSION || state == CKS_RW_PUBLIC_SESSION)
        session.login(code_);
}

void CardAccess::requireCode()
{
    code_.requireValid();
    withCodeRule([this] {
        recover();
        if (code_.enteredAt() == code_.lastUsedEntry())
            return;
        const std::int64_t entry = code_.enteredAt();
        verify();
        reestablish();
        code_.markUsed(entry);
    });
}

std::shared_ptr<Session> CardAccess::readySession(Login login)
{
    return withCodeRule([&] {
        recover();
        Session& session = processSession();
        if (!session.isOpen())
            open(session);
        if (login == Login::withValidCode && !session.isLoggedIn() && code_.valid())
            session.login(code_);
        return session_;
    });
}

DataObjects CardAccess::readObjects(const DataObjectQuery& query)
{
    const auto session = readySession(query.isPrivate ? Login::withValidCode : Login::no);
    return session->findDataObjects(query);
}

std::string CardAccess::libraryVersion()
{
    restartIfLost();
    return library().version();
}

} // namespace crypto

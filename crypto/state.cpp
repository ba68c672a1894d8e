#include "crypto/state.h"

#include "core/process.h"
#include "core/seams.h"
#include "utils/time.h"

namespace crypto {

namespace {

std::int64_t clockTicks() { return std::chrono::floor<utils::Ticks>(core::now()).time_since_epoch().count(); }

} // namespace

CardState::CardState() : code(clockTicks) {}

CardState& cardState() { return core::process().card.get(); }

CpsCode& CpsCode::instance() { return cardState().code; }

std::shared_ptr<Session> Session::getOrCreate()
{
    auto& current = cardState().session;
    if (!current) {
        current = std::make_shared<Session>(cardState().loader);
        current->load();
    }
    return current;
}

std::string libraryVersionOnOwnSession()
{
    Session session(cardState().loader);
    session.load();
    return session.libraryVersion();
}

std::shared_ptr<Session> processSession() { return cardState().session; }

void releaseProcessSession()
{
    if (CardState* state = core::process().card.find())
        state->session.reset();
}

} // namespace crypto

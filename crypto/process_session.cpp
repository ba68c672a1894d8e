#include "crypto/session.h"

namespace crypto {

namespace {

// Plain shared state: the host runs one command at a time, and the reference count itself is atomic.
std::shared_ptr<Session>& current()
{
    static std::shared_ptr<Session> session;
    return session;
}

} // namespace

std::shared_ptr<Session> Session::getOrCreate()
{
    if (!current()) {
        current() = std::make_shared<Session>();
        current()->load();
    }
    return current();
}

std::shared_ptr<Session> processSession() { return current(); }

void releaseProcessSession() { current().reset(); }

} // namespace crypto

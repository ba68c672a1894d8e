#include "crypto/session.h"

namespace crypto {

namespace {

// Plain shared state: the host runs one command at a time, and the reference count itself is atomic.
// The holder is never destroyed: releasing the card library from the plug-in's own unload would run the
// loader inside the plug-in's finalisation (and Windows forbids freeing a library while detaching one).
// Selector -2 and command 3 drop the session before the host unloads the plug-in.
std::shared_ptr<Session>& current()
{
    union NeverDestroyed {
        NeverDestroyed() : session() {}
        ~NeverDestroyed() {}
        std::shared_ptr<Session> session;
    };
    static NeverDestroyed holder;
    return holder.session;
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

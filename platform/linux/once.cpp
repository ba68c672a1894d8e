/*
 * Concurrent callers wait on the lock; done is set only after the action returns, so one that
 * throws runs again next time.
 */
#include "platform/once.h"

#include <mutex>

namespace platform {

struct OnceGate::State {
    std::mutex mutex;
    bool done = false;
};

OnceGate::OnceGate() : state_(new State) {}
OnceGate::~OnceGate() { delete state_; }

void OnceGate::run(const std::function<void()>& action)
{
    std::lock_guard lock(state_->mutex);
    if (state_->done)
        return;
    action();
    state_->done = true;
}

} // namespace platform

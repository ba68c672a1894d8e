/*
 * Runs an action once per gate through Windows one-time initialization: concurrent callers wait
 * for the first, and an action that throws lets a later call try again.
 */
#include "platform/once.h"

#include <windows.h>

#include <system_error>

namespace platform {

struct OnceGate::State {
    INIT_ONCE once = INIT_ONCE_STATIC_INIT;
};

OnceGate::OnceGate() : state_(new State) {}
OnceGate::~OnceGate() { delete state_; }

void OnceGate::run(const std::function<void()>& action)
{
    BOOL pending = FALSE;
    if (!InitOnceBeginInitialize(&state_->once, 0, &pending, nullptr))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "InitOnceBeginInitialize");
    // Not pending means the action has already completed, on this thread or another.
    if (!pending)
        return;
    try {
        action();
    } catch (...) {
        // A failed start-up leaves the gate as if it never ran.
        InitOnceComplete(&state_->once, INIT_ONCE_INIT_FAILED, nullptr);
        throw;
    }
    if (!InitOnceComplete(&state_->once, 0, nullptr))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "InitOnceComplete");
}

} // namespace platform

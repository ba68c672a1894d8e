#pragma once
#include <functional>

namespace platform {

// One-time initialisation that is retried after a failure: run() executes the action the first time, or
// again after an earlier run threw. Concurrent callers wait for the running one. The action's exception
// propagates to the caller that ran it.
class OnceGate {
public:
    OnceGate();
    ~OnceGate();
    OnceGate(const OnceGate&) = delete;
    OnceGate& operator=(const OnceGate&) = delete;

    void run(const std::function<void()>& action);

private:
    struct State;
    State* state_;
};

} // namespace platform

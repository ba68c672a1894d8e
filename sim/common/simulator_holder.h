#pragma once
// The process-wide simulator of one library, rebuilt when its scenario changes.

#include "sim/common/scenario_error.h"
#include "sim/common/scenario_source.h"
#include "sim/common/trace.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace sim {

// Holds the simulator built from the current scenario. `Simulator` is constructed from the scenario's
// JSON root and throws ScenarioError when the scenario is invalid; the holder then keeps no simulator,
// reports the error on stderr and in the trace, and every call fails until the variable names another
// file. Callers lock mutex() around current() and their use of the simulator.
template <typename Simulator> class SimulatorHolder {
public:
    SimulatorHolder(const char* scenarioVariable, const char* traceVariable)
        : source_(scenarioVariable), traceVariable_(traceVariable)
    {
    }

    std::mutex& mutex() { return mutex_; }

    // The simulator of the scenario the variable names now; null when that scenario is invalid.
    Simulator* current()
    {
        if (source_.changed())
            rebuild();
        return simulator_.get();
    }

private:
    void rebuild()
    {
        simulator_.reset();
        try {
            simulator_ = std::make_unique<Simulator>(source_.read());
        } catch (const ScenarioError& e) {
            report(e.what());
        }
    }

    void report(const char* message) const
    {
        std::fprintf(stderr, "%s=%s: invalid scenario: %s\n", source_.variable(), source_.path().value_or("").c_str(),
                     message);
        appendTrace(traceVariable_, TraceLine("ScenarioError").text("message", message));
    }

    std::mutex mutex_;
    ScenarioSource source_;
    const char* traceVariable_;
    std::unique_ptr<Simulator> simulator_;
};

} // namespace sim

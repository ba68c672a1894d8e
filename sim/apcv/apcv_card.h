#pragma once
// The card itself: the answers of the Vitale application to SELECT and READ BINARY, no transport.

#include "sim/apcv/scenario.h"

#include <optional>

namespace sim::apcv {

class ApcvCard {
public:
    explicit ApcvCard(Scenario& scenario) : scenario_(scenario) {}

    // Power on, power off and reset all leave nothing selected.
    void reset();
    Bytes answer(const Bytes& command);
    unsigned readsAnswered() const { return reads_; }

private:
    Bytes select(const Bytes& command);
    Bytes selected(const Bytes& command, const std::optional<Bytes>& forced, const Bytes& information) const;
    Bytes readBinary(const Bytes& command);

    Scenario& scenario_;
    bool applicationSelected_ = false;
    bool fileSelected_ = false;
    unsigned reads_ = 0;
};

} // namespace sim::apcv

#pragma once
// Open reader sessions of the simulated library, under the session numbers it hands out.

#include "sim/apilec/scenario.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace sim::apilec {

struct Session {
    CardKind kind = CardKind::Cps;
    std::optional<std::size_t> reader; // index in the scenario's readers; none when no reader matched
};

class SessionTable {
public:
    explicit SessionTable(std::uint16_t firstNumber) : next_(firstNumber) {}

    // Number of the new session: counts up from the first number, never 0 (the "no session" value) and
    // never a number still open. None when every number is taken.
    std::optional<std::uint16_t> open(const Session& session);
    // False when no such session is open.
    bool close(std::uint16_t number);
    const Session* find(std::uint16_t number) const;

private:
    std::map<std::uint16_t, Session> sessions_;
    std::uint16_t next_;
};

} // namespace sim::apilec

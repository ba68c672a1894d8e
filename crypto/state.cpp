/*
 * Gives the card layer its CardAccess, kept in the process-wide state and built with a clock and
 * the CPS reader assignment.
 */
#include "crypto/state.h"

#include "core/process.h"
#include "core/reader_assignment.h"
#include "core/seams.h"
#include "utils/time.h"

namespace crypto {

namespace {

// Current time, floored to utils::Ticks and counted from the epoch.
std::int64_t clockTicks() { return std::chrono::floor<utils::Ticks>(core::now()).time_since_epoch().count(); }

std::string appliedCpsReader() { return core::readerAssignment().applied.cps; }

} // namespace

// Passed as functions, not values, so CardAccess can read the clock and the reader assignment each
// time it calls them.
CardState::CardState() : access(clockTicks, appliedCpsReader) {}

CardState& cardState() { return core::process().card.get(); }

CardAccess& card() { return cardState().access; }

} // namespace crypto

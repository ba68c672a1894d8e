#pragma once
// The card layer's piece of the process-wide state (core/process.h).

#include "crypto/card_library.h"
#include "crypto/cps_code.h"
#include "crypto/session.h"

#include <memory>

namespace crypto {

struct CardState {
    CardState();
    CardLibraryLoader loader = CardLibrary::loadFirstCandidate; // for the process-wide session
    std::shared_ptr<Session> session;                           // null until start-up or after a release
    CpsCode code;
};

CardState& cardState();

} // namespace crypto

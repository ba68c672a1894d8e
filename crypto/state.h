#pragma once
// The card layer's piece of the process-wide state (core/process.h).

#include "crypto/card_library.h"
#include "crypto/cps_code.h"
#include "crypto/session.h"

#include <memory>
#include <string>

namespace crypto {

struct CardState {
    CardState();
    CardLibraryLoader loader = CardLibrary::loadFirstCandidate; // for the process-wide session
    std::shared_ptr<Session> session;                           // null until start-up or after a release
    CpsCode code;
};

CardState& cardState();

// The card library's version ("major.minor") read on a session of its own, loaded with the process-wide
// loader and dropped at once; empty when the library cannot tell. Fails when the library cannot be loaded.
std::string libraryVersionOnOwnSession();

} // namespace crypto

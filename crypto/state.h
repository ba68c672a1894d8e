#pragma once
// The card layer's piece of the process-wide state (core/process.h).

#include "crypto/card_access.h"

namespace crypto {

struct CardState {
    CardState();
    CardAccess access;
};

CardState& cardState();

} // namespace crypto

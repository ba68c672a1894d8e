#pragma once
// What a request takes from outside: the clock, the identifiers and the signed CPS assertion. The
// defaults are the process's seams and the card; a test hands fixed ones to build a request it knows
// to the byte.

#include "assertion/cps_assertion.h"
#include "core/seams.h"

#include <chrono>
#include <functional>
#include <string>

namespace teleservice {

struct Collaborators {
    std::function<std::chrono::system_clock::time_point()> clock = core::now;
    // A UUID in its 36-character text form.
    std::function<std::string()> uuid = core::newUuid;
    // The professional's signed assertion, with the amendment applied before signing.
    std::function<std::string(const assertion::Amendment&)> cpsAssertion = assertion::signedRequestAssertion;
};

} // namespace teleservice

#pragma once
// What a request takes from outside besides the process's seams (its clock and identifiers,
// core/seams.h): the professional's signed assertion. The default is the card's; a test hands one that
// needs no card.

#include "assertion/cps_assertion.h"

#include <pugixml.hpp>

#include <functional>

namespace teleservice {

// Appends the professional's assertion to `parent`, with the amendment applied before it is signed.
using AssertionSource = std::function<void(pugi::xml_node parent, const assertion::Amendment& amend)>;

struct Collaborators {
    AssertionSource cpsAssertion = assertion::appendSignedRequestAssertion;
};

} // namespace teleservice

#pragma once
// The reader resources assigned to the Vitale and the CPS card, as far as the card session needs them.

#include <string>

namespace sc {

// The CPS resource of the applied pair (empty when no reader was assigned).
const std::string& appliedCpsResource();

} // namespace sc

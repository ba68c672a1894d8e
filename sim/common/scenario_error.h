#pragma once
#include <stdexcept>

namespace sim {

// A scenario file that cannot be read or does not describe a valid environment.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sim

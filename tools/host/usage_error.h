#pragma once
#include <stdexcept>

namespace harness {

// A malformed command line, script or manifest: the harness exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace harness

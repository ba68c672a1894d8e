#pragma once
// What the current process holds, for the harness's long-run measurements.

#include <cstdint>

namespace platform {

struct ProcessUsage {
    std::uint64_t residentKiB = 0;     // resident memory (the working set on Windows)
    std::uint64_t openDescriptors = 0; // open file descriptors (handles on Windows)
};

// Zeros for what the system does not say.
ProcessUsage currentProcessUsage();

} // namespace platform

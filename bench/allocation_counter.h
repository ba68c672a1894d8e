#pragma once
// Bytes held through operator new in this process, counted by the bench binary's replaced global
// operators new and delete, and by pugixml once countXmlAllocations() hands it the same counting
// functions (it allocates with malloc otherwise): what a piece of work holds at its peak, above what
// was held before it.

#include <cstddef>

namespace bench {

void countXmlAllocations();

class PeakAllocation {
public:
    PeakAllocation();          // starts watching: the peak restarts from what is held now
    std::size_t bytes() const; // the highest amount held since, above the starting amount

private:
    std::size_t start_;
};

} // namespace bench

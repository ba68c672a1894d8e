#include "sc/reader_assignment.h"

namespace sc {

namespace {

struct ResourcePair {
    std::string vitale;
    std::string cps;
};

// Both pairs are empty until readers are assigned.
struct ReaderAssignment {
    ResourcePair applied;
    ResourcePair recorded;
};

const ReaderAssignment& assignment()
{
    static const ReaderAssignment current;
    return current;
}

} // namespace

const std::string& appliedCpsResource() { return assignment().applied.cps; }

} // namespace sc

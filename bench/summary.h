#pragma once
// The table scripts/bench prints after the run: each figure, what it is measured beside in the same
// run, their ratio, the goal and whether the figure meets it.

#include <ostream>

namespace bench {

// Writes the table in Markdown; true when every figure was measured and meets its goal.
bool writeSummary(std::ostream& out);

} // namespace bench

#pragma once

namespace sim {

// How many more calls a forced result applies to; negative means every call.
struct Countdown {
    long long remaining = -1;

    // Consumes one use; false once the forced result is used up.
    bool take()
    {
        if (remaining == 0)
            return false;
        if (remaining > 0)
            --remaining;
        return true;
    }
};

} // namespace sim

#pragma once
// Text received from a peer, up to a limit: libcurl's write callback appends to it and ends the transfer
// (a write error) at the first byte past the limit, before the memory grows.

#include <cstddef>
#include <string>

namespace transport {

struct BoundedText {
    std::string text;
    std::size_t limit = 0;
    bool exceeded = false;

    // Empty again (its memory released) with a new limit.
    void reset(std::size_t newLimit)
    {
        text = std::string();
        limit = newLimit;
        exceeded = false;
    }
};

// libcurl's write callback (body and headers) with a BoundedText as its data.
std::size_t appendBounded(char* data, std::size_t size, std::size_t count, void* target);

} // namespace transport

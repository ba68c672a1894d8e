#include "transport/bounded_text.h"

namespace transport {

std::size_t appendBounded(char* data, std::size_t size, std::size_t count, void* target)
{
    auto& sink = *static_cast<BoundedText*>(target);
    const std::size_t length = size * count;
    if (length > sink.limit - sink.text.size()) {
        sink.exceeded = true;
        return 0;
    }
    // Nothing may unwind through libcurl: a failed append ends the transfer instead.
    try {
        sink.text.append(data, length);
        return length;
    } catch (...) {
        return 0;
    }
}

} // namespace transport

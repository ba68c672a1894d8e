/*
 * libcurl's read callback: copies the text from the position it has reached.
 */
#include "transport/request_body.h"

#include <algorithm>
#include <cstring>

namespace transport {

std::size_t RequestBody::read(char* buffer, std::size_t size, std::size_t count, void* body)
{
    auto& request = *static_cast<RequestBody*>(body);
    // At most libcurl's buffer; 0 once all is read, which ends the body.
    const std::size_t length = std::min(size * count, request.text_.size() - request.offset_);
    std::memcpy(buffer, request.text_.data() + request.offset_, length);
    request.offset_ += length;
    return length;
}

} // namespace transport

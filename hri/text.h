#pragma once
// A text of the answer where it stands in the reply (decoded there, in place): what the host's JSON
// holds without a copy of its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace hri {

struct Text {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

inline std::string_view view(const std::string& reply, Text text) { return {reply.data() + text.offset, text.size}; }

} // namespace hri

/*
 * Declares the SHA-256 digest of a byte string, as 32 bytes.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace assertion {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

} // namespace assertion

/*
 * Makes a random version 4 GUID from kernel randomness, returning 0, or errno when getrandom
 * fails.
 */
#include "platform/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace platform {

int generateGuid(Guid& guid)
{
    std::uint8_t bytes[16];
    size_t filled = 0;
    // getrandom may return fewer bytes than asked, or be interrupted by a signal; the loop keeps
    // asking until all 16 are filled.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        filled += static_cast<size_t>(got);
    }
    // The low nibble is kept: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // Bytes 0 to 7 are read big-endian into the three numbers; bytes 8 to 15 are copied as they
    // stand.
    guid.data1 = (std::uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.data4.data(), bytes + 8, 8);
    return 0;
}

} // namespace platform

/*
 * Makes a random UUID text: 36 lowercase hexadecimal characters in 8-4-4-4-12 groups. It throws
 * std::runtime_error when UuidCreate fails.
 */
#include "platform/uuid.h"

#include <windows.h>
#include <rpc.h>

#include <cstdio>
#include <stdexcept>

namespace platform {

std::string randomUuid()
{
    // UuidCreate draws version-4 UUIDs from the system's random generator.
    UUID uuid{};
    if (UuidCreate(&uuid) != RPC_S_OK)
        throw std::runtime_error("Failed read random bytes for a UUID");
    // Holds 32 digits, 4 hyphens and the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(uuid.Data1), uuid.Data2, uuid.Data3, uuid.Data4[0], uuid.Data4[1],
                  uuid.Data4[2], uuid.Data4[3], uuid.Data4[4], uuid.Data4[5], uuid.Data4[6], uuid.Data4[7]);
    return text;
}

} // namespace platform

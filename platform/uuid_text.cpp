/*
 * Formats a GUID as 36 lower-case hexadecimal characters grouped 8-4-4-4-12, and makes a fresh one
 * in that form, throwing when the system fails.
 */
#include "platform/uuid.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace platform {

std::string guidText(const Guid& g)
{
    // 36 characters plus the NUL that snprintf writes.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.data1),
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                  g.data4[7]);
    return text;
}

std::string randomUuid()
{
    Guid guid;
    if (const int status = generateGuid(guid); status != 0)
        throw std::system_error(status, std::system_category(), "Failed to generate a UUID");
    return guidText(guid);
}

} // namespace platform

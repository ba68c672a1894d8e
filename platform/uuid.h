#pragma once
// Random identifiers (SAML assertion IDs, SOAP message IDs).

#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};

// Fills a random (version 4) GUID; answers 0, or the system's status code when no GUID could be made.
int generateGuid(Guid& guid);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.
std::string guidText(const Guid& guid);

// A fresh random GUID in its text form; throws std::system_error with the system's status when it gives none.
std::string randomUuid();

} // namespace platform

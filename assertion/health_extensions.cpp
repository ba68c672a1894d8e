/*
 * Reads two health PKI extensions from a certificate by object identifier, taking values at fixed
 * byte offsets in the extension content rather than parsing its DER.
 */
#include "assertion/health_extensions.h"

#include <array>
#include <stdexcept>

namespace assertion {

std::optional<std::string> cardType(const sslpp::Certificate& certificate)
{
    static constexpr std::array<const char*, 4> kTypes = {"CPS", "CPF", "CDE-CPE", "CPA"};
    const auto extension = certificate.findExtension("1.2.250.1.71.1.2.2", "GipCardType", "GipCardType");
    if (!extension)
        return std::nullopt;
    // The content is an INTEGER: tag, length, then the value byte.
    const std::string_view content = extension->data().bytes();
    if (content.size() < 3)
        return std::nullopt;
    // Only the first value byte is read: content 02 01 02 gives index 2, "CDE-CPE"; a value of 4
    // or more gives none.
    const auto type = static_cast<unsigned char>(content[2]);
    if (type >= kTypes.size())
        return std::nullopt;
    return kTypes[type];
}

std::optional<std::string> specialtyCode(const sslpp::Certificate& certificate)
{
    const auto extension = certificate.findExtension("1.2.250.1.71.4.2.5", "CodeSpecialite", "CodeSpecialite");
    if (!extension)
        return std::nullopt;
    const std::string_view content = extension->data().bytes();
    if (content.size() < 4)
        throw std::runtime_error("CodeSpecialite extension too short");
    // Content of exactly four bytes gives an empty code, not none.
    return std::string(content.substr(4));
}

} // namespace assertion

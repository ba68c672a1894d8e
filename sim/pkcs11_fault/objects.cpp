/*
 * Maps a scenario object onto Cryptoki attributes and applies the attribute conventions of
 * searches and C_GetAttributeValue. attributeBytes is the single table of what an object exposes,
 * and each of matchesTemplate, readAttributes and the classification helpers goes through it or
 * checks sizes against it. checkTemplate must pass before matchesTemplate runs, because matching
 * trusts the value lengths.
 */
#include "sim/pkcs11_fault/objects.h"

#include <cstring>
#include <optional>
#include <string>

namespace pkcs11_fault {
namespace {

using namespace crypto::pkcs11;

Bytes ulongBytes(CK_ULONG value)
{
    // Bytes in the host's native order and sizeof(CK_ULONG) long, so a caller's CK_ULONG compares
    // bytewise with it.
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

Bytes boolBytes(bool value)
{
    return Bytes {value ? CK_TRUE : CK_FALSE};
}

bool isUlongAttribute(CK_ATTRIBUTE_TYPE type)
{
    // These attributes must carry exactly one CK_ULONG in a search template.
    return type == CKA_CLASS || type == CKA_KEY_TYPE || type == CKA_CERTIFICATE_TYPE;
}

bool isBoolAttribute(CK_ATTRIBUTE_TYPE type)
{
    return type == CKA_TOKEN || type == CKA_PRIVATE || type == CKA_SIGN || type == CKA_SENSITIVE;
}

bool isKey(const ObjectConfig& object)
{
    return object.objectClass == CKO_PRIVATE_KEY || object.objectClass == CKO_PUBLIC_KEY;
}

// The attribute's bytes, none when the object has no such attribute.
std::optional<Bytes> attributeBytes(const ObjectConfig& object, CK_ATTRIBUTE_TYPE type)
{
    // Every object reports token=true. A key's CKA_VALUE is withheld, and each key is reported as
    // an RSA key.
    switch (type) {
    case CKA_CLASS:
        return ulongBytes(object.objectClass);
    case CKA_TOKEN:
        return boolBytes(true);
    case CKA_PRIVATE:
        return boolBytes(object.isPrivate);
    case CKA_LABEL:
        // The label's bytes without a terminator, so an empty label yields zero bytes.
        return Bytes(object.label.begin(), object.label.end());
    case CKA_ID:
        return object.id;
    case CKA_VALUE:
        return isKey(object) ? std::nullopt : std::optional(object.value);
    case CKA_KEY_TYPE:
        return isKey(object) ? std::optional(ulongBytes(CKK_RSA)) : std::nullopt;
    case CKA_SIGN:
    case CKA_SENSITIVE:
        return object.objectClass == CKO_PRIVATE_KEY ? std::optional(boolBytes(true)) : std::nullopt;
    case CKA_CERTIFICATE_TYPE:
        return object.objectClass == CKO_CERTIFICATE ? std::optional(ulongBytes(CKC_X_509)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

// Checks sizes only, not values. Example: CKA_CLASS given 4 bytes where CK_ULONG is 8 gives
// CKR_ATTRIBUTE_VALUE_INVALID.
CK_RV checkTemplate(const CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    if (attributes == nullptr && count > 0)
        return CKR_ARGUMENTS_BAD;
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE& attribute = attributes[i];
        // A null value with length 0 passes. It then matches only attributes whose bytes are
        // empty.
        if (attribute.pValue == nullptr && attribute.ulValueLen > 0)
            return CKR_ARGUMENTS_BAD;
        if (isUlongAttribute(attribute.type) && attribute.ulValueLen != sizeof(CK_ULONG))
            return CKR_ATTRIBUTE_VALUE_INVALID;
        if (isBoolAttribute(attribute.type) && attribute.ulValueLen != sizeof(CK_BBOOL))
            return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    return CKR_OK;
}

bool matchesTemplate(const ObjectConfig& object, const CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    // An empty template matches every object. An attribute the object lacks, or a length that
    // differs, fails the whole match.
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto bytes = attributeBytes(object, attributes[i].type);
        if (!bytes || bytes->size() != attributes[i].ulValueLen)
            return false;
        // Empty bytes skip memcmp, so a null pValue with length 0 is never read.
        if (!bytes->empty() && std::memcmp(bytes->data(), attributes[i].pValue, bytes->size()) != 0)
            return false;
    }
    return true;
}

CK_RV readAttributes(const ObjectConfig& object, CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    if (attributes == nullptr && count > 0)
        return CKR_ARGUMENTS_BAD;
    // Every entry is filled even after an error, and rv keeps the last error seen.
    CK_RV rv = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ATTRIBUTE& attribute = attributes[i];
        const auto bytes = attributeBytes(object, attribute.type);
        if (!bytes) {
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            // CKA_VALUE is missing only on keys, so that case is reported as sensitive. Other
            // absent types are reported as invalid.
            rv = attribute.type == CKA_VALUE ? CKR_ATTRIBUTE_SENSITIVE : CKR_ATTRIBUTE_TYPE_INVALID;
        } else if (attribute.pValue == nullptr) {
            attribute.ulValueLen = bytes->size();
        } else if (attribute.ulValueLen < bytes->size()) {
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_BUFFER_TOO_SMALL;
        } else {
            if (!bytes->empty())
                std::memcpy(attribute.pValue, bytes->data(), bytes->size());
            attribute.ulValueLen = bytes->size();
        }
    }
    return rv;
}

void traceTemplate(sim::TraceLine& line, const CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    // A null template traces nothing, whatever count says.
    for (CK_ULONG i = 0; attributes != nullptr && i < count; ++i) {
        const CK_ATTRIBUTE& attribute = attributes[i];
        const auto* bytes = static_cast<const unsigned char*>(attribute.pValue);
        const std::string key = attribute.type == CKA_CLASS ? "class"
            : attribute.type == CKA_TOKEN                   ? "token"
            : attribute.type == CKA_PRIVATE                 ? "private"
            : attribute.type == CKA_LABEL                   ? "label"
            : attribute.type == CKA_ID                      ? "id"
                                                            : "attribute" + std::to_string(attribute.type);
        if (bytes == nullptr) {
            line.text(key, static_cast<const char*>(nullptr));
        } else if (attribute.type == CKA_LABEL) {
            line.text(key, std::string(reinterpret_cast<const char*>(bytes), attribute.ulValueLen));
        } else if (attribute.ulValueLen == sizeof(CK_ULONG)) {
            CK_ULONG value = 0;
            std::memcpy(&value, bytes, sizeof value);
            line.number(key, static_cast<long long>(value));
        } else if (attribute.ulValueLen == 1) {
            line.number(key, bytes[0]);
        } else {
            line.text(key, "len " + std::to_string(attribute.ulValueLen));
        }
    }
}

} // namespace pkcs11_fault

/*
 * Reads a borrowed ASN1_STRING in two ways: as UTF-8 converted by OpenSSL, or as its raw encoded
 * bytes. A null handle gives empty results and a length of 0.
 */
#include "sslpp/src/asn1_string.h"

#include <openssl/crypto.h>

#include <memory>
#include <stdexcept>

namespace sslpp {

Asn1String Asn1String::borrow(const ASN1_STRING* string)
{
    // Borrowed and only read: OpenSSL hands out const pointers into objects it keeps.
    return Asn1String({const_cast<ASN1_STRING*>(string), false});
}

std::string Asn1String::utf8() const
{
    if (!handle_)
        return {};
    unsigned char* buffer = nullptr;
    // ASN1_STRING_to_UTF8 allocates the buffer itself and returns its length, or a negative value
    // on failure. The owner below frees the buffer once it has been copied, even if building the
    // string throws.
    const int length = ASN1_STRING_to_UTF8(&buffer, handle_.get());
    if (length < 0)
        throw std::runtime_error("Failed convert ASN1 string to UTF-8");
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owner(
        buffer, [](unsigned char* p) { OPENSSL_free(p); });
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

std::string_view Asn1String::bytes() const
{
    if (!handle_)
        return {};
    // The view points into the ASN1_STRING itself. It stays valid only while the certificate it
    // was borrowed from is alive.
    return std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(handle_.get())),
                            static_cast<size_t>(length()));
}

int Asn1String::length() const { return handle_ ? ASN1_STRING_length(handle_.get()) : 0; }

} // namespace sslpp

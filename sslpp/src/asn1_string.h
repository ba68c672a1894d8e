#pragma once
// An ASN.1 string value (name entry data, extension content), borrowed from its certificate.

#include "sslpp/src/handle.h"

#include <openssl/asn1.h>

#include <string>
#include <string_view>

namespace sslpp {

class Asn1String {
public:
    static Asn1String borrow(const ASN1_STRING* string);

    // The value converted to UTF-8 from whatever string type it is encoded in.
    std::string utf8() const;
    // The encoded bytes as they stand, without conversion.
    std::string_view bytes() const;
    int length() const;

    const ASN1_STRING* get() const { return handle_.get(); }

private:
    explicit Asn1String(Handle<ASN1_STRING, ASN1_STRING_free> handle) : handle_(std::move(handle)) {}
    Handle<ASN1_STRING, ASN1_STRING_free> handle_;
};

} // namespace sslpp

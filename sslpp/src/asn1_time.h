#pragma once
// A certificate time (notBefore, notAfter), borrowed from its certificate.

#include "sslpp/src/handle.h"

#include <openssl/asn1.h>

#include <ctime>
#include <string>

namespace sslpp {

class Asn1Time {
public:
    static Asn1Time borrow(const ASN1_TIME* time);

    // Calendar fields in UTC as OpenSSL converts them.
    std::tm calendar() const;
    // "2024-03-01T09:05:07Z".
    std::string text() const;

private:
    explicit Asn1Time(Handle<ASN1_TIME, ASN1_TIME_free> handle) : handle_(std::move(handle)) {}
    Handle<ASN1_TIME, ASN1_TIME_free> handle_;
};

} // namespace sslpp

#pragma once
// A certificate extension, borrowed from its certificate.

#include "sslpp/src/asn1_object.h"
#include "sslpp/src/asn1_string.h"
#include "sslpp/src/handle.h"

#include <openssl/x509.h>

namespace sslpp {

class Extension {
public:
    static Extension borrow(const X509_EXTENSION* extension);

    Asn1Object object() const;
    // The content of the extension's octet string (the DER of its value).
    Asn1String data() const;

private:
    explicit Extension(Handle<X509_EXTENSION, X509_EXTENSION_free> handle) : handle_(std::move(handle)) {}
    Handle<X509_EXTENSION, X509_EXTENSION_free> handle_;
};

} // namespace sslpp

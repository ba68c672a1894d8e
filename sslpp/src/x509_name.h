#pragma once
// A certificate's subject or issuer name and its entries, borrowed from the certificate.

#include "sslpp/src/asn1_object.h"
#include "sslpp/src/asn1_string.h"
#include "sslpp/src/handle.h"

#include <openssl/x509.h>

#include <optional>
#include <string>

namespace sslpp {

class NameEntry {
public:
    static NameEntry borrow(const X509_NAME_ENTRY* entry);

    Asn1Object object() const;  // the attribute type
    Asn1String data() const;    // the value

private:
    explicit NameEntry(Handle<X509_NAME_ENTRY, X509_NAME_ENTRY_free> handle) : handle_(std::move(handle)) {}
    Handle<X509_NAME_ENTRY, X509_NAME_ENTRY_free> handle_;
};

class Name {
public:
    static Name borrow(const X509_NAME* name);

    int entryCount() const;
    NameEntry entry(int index) const;

    // The value of the first entry with that NID as OpenSSL copies it, or none without such an entry.
    std::optional<std::string> textByNid(int nid) const;

    // "C=FR+O=...+CN=...": short names and raw value bytes in the name's order; empty without entries.
    std::string oneLine() const;

private:
    explicit Name(Handle<X509_NAME, X509_NAME_free> handle) : handle_(std::move(handle)) {}
    Handle<X509_NAME, X509_NAME_free> handle_;
};

} // namespace sslpp

#pragma once
// An ASN.1 object identifier (the type of a name entry or an extension), borrowed, and the lookup of
// private object identifiers by their names.

#include "sslpp/src/handle.h"

#include <openssl/asn1.h>

#include <string>

namespace sslpp {

class Asn1Object {
public:
    static Asn1Object borrow(const ASN1_OBJECT* object);

    int nid() const;
    // OpenSSL's names for the NID ("CN", "commonName"); "UNDEF" and "undefined" for an unknown type.
    std::string shortName() const;
    std::string longName() const;

private:
    explicit Asn1Object(Handle<ASN1_OBJECT, ASN1_OBJECT_free> handle) : handle_(std::move(handle)) {}
    Handle<ASN1_OBJECT, ASN1_OBJECT_free> handle_;
};

// The NID of an object found by its short name, then its long name, then its OID text; registered under
// those names the first time none is known, so that later lookups find the same NID.
int objectNid(const std::string& oid, const std::string& longName, const std::string& shortName);

} // namespace sslpp

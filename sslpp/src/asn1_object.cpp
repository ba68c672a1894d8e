/*
 * Wraps a borrowed ASN1_OBJECT so that its NID and OpenSSL's short and long names can be read. It
 * also maps an OID and its two names to a NID, and registers the object with OpenSSL when no
 * lookup finds it. One function-local mutex covers both the lookup and the OBJ_create call, so
 * they run as a single step.
 */
#include "sslpp/src/asn1_object.h"

#include <openssl/objects.h>

#include <mutex>

namespace sslpp {

Asn1Object Asn1Object::borrow(const ASN1_OBJECT* object)
{
    return Asn1Object({const_cast<ASN1_OBJECT*>(object), false});
}

// OBJ_obj2nid gives NID_undef for an object OpenSSL has no NID for. shortName and longName then
// resolve that value like any other NID.
int Asn1Object::nid() const { return OBJ_obj2nid(handle_.get()); }

std::string Asn1Object::shortName() const
{
    const char* name = OBJ_nid2sn(nid());
    // A null result from OpenSSL becomes an empty string, because std::string cannot be built from
    // a null pointer.
    return name ? name : "";
}

std::string Asn1Object::longName() const
{
    const char* name = OBJ_nid2ln(nid());
    return name ? name : "";
}

namespace {

int knownNid(const std::string& oid, const std::string& longName, const std::string& shortName)
{
    // Each later lookup runs only if the previous one gave NID_undef. So a match on the short name
    // wins even when the OID text would map to another NID.
    int nid = OBJ_sn2nid(shortName.c_str());
    if (nid == NID_undef)
        nid = OBJ_ln2nid(longName.c_str());
    if (nid == NID_undef)
        nid = OBJ_txt2nid(oid.c_str());
    return nid;
}

} // namespace

int objectNid(const std::string& oid, const std::string& longName, const std::string& shortName)
{
    // Serialised so that two threads never register the same object twice.
    static std::mutex registration;
    const std::lock_guard lock(registration);
    const int nid = knownNid(oid, longName, shortName);
    if (nid != NID_undef)
        return nid;
    // OBJ_create gives NID_undef when it fails, for example on malformed OID text. The caller
    // receives that value as it is.
    return OBJ_create(oid.c_str(), shortName.c_str(), longName.c_str());
}

} // namespace sslpp

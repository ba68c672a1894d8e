/*
 * Gives the type and content of a borrowed certificate extension as further borrowed wrappers,
 * which stay valid only while the certificate is alive.
 */
#include "sslpp/src/x509_extension.h"

namespace sslpp {

Extension Extension::borrow(const X509_EXTENSION* extension)
{
    return Extension({const_cast<X509_EXTENSION*>(extension), false});
}

Asn1Object Extension::object() const { return Asn1Object::borrow(X509_EXTENSION_get_object(handle_.get())); }

Asn1String Extension::data() const { return Asn1String::borrow(X509_EXTENSION_get_data(handle_.get())); }

} // namespace sslpp

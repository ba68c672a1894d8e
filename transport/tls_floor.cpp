#include "transport/tls_floor.h"

#include <openssl/ssl.h>

namespace transport {

namespace {

// The context's slot for its observation, made once for the process.
int observationIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Called by OpenSSL when the server asks for a certificate and none was set: notes it, and gives none.
int noteCertificateRequest(SSL* ssl, X509**, EVP_PKEY**)
{
    auto* observation =
        static_cast<TlsObservation*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), observationIndex()));
    if (observation)
        observation->certificateRequested = true;
    return 0;
}

} // namespace

CURLcode applyTlsFloor(CURL*, void* sslContext, void* observation)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1)
        return CURLE_SSL_CONNECT_ERROR;
    SSL_CTX_set_security_level(context, kTlsSecurityLevel);
    if (observation && observationIndex() >= 0 && SSL_CTX_set_ex_data(context, observationIndex(), observation) == 1)
        SSL_CTX_set_client_cert_cb(context, noteCertificateRequest);
    return CURLE_OK;
}

} // namespace transport

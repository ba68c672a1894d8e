#pragma once
// One TLS floor on every system, whatever the defaults of the OpenSSL build underneath (Debian's refuses
// weak keys, an OpenSSL built from its own defaults does not): TLS 1.2 or later, and OpenSSL's security
// level 2, which refuses RSA and DH keys under 2048 bits and SHA-1 signatures. And what the handshake
// showed that libcurl does not say: whether the server asked for a client certificate.

#include <curl/curl.h>

namespace transport {

inline constexpr int kTlsSecurityLevel = 2;

struct TlsObservation {
    // The server asked for a client certificate and the client had none to give. A server that then
    // closes the connection may have its alert lost to the reset that follows: this remains.
    bool certificateRequested = false;
};

// libcurl's SSL context callback (CURLOPT_SSL_CTX_FUNCTION): sets the floor on each new context, after
// libcurl's own settings, so that no later option of the handle (the TLS fallback's default versions and
// ciphers included) goes below it. Its data (CURLOPT_SSL_CTX_DATA) is a TlsObservation, or null.
CURLcode applyTlsFloor(CURL* handle, void* sslContext, void* observation);

} // namespace transport

#pragma once
// The transport layer's piece of the process-wide state (core/process.h): the SOAP client and its
// handle, the CA chain check the client runs before it trusts its CA file
// (installed at start-up by the plug-in, which knows the certificates layer, with what that check
// remembers of its last failed download), and the limits of every exchange.

#include "transport/curl_calls.h"
#include "transport/limits.h"
#include "transport/soap_http_client.h"

namespace transport {

struct TransportState {
    SoapHttpClient client;
    CaChainCheck caChainCheck;
    CurlCalls curl = CurlCalls::library();
    Limits limits; // of the requests and downloads; tests shorten them
};

TransportState& transportState();

void installCaChainCheck(CaChainCheck check);

// The handle set up when missing (start-up, and every request after command 3 or a failed set-up).
void setUpClient();
// Command 3: the handle is destroyed, to be set up again by the next request.
void destroyClientHandle();

} // namespace transport

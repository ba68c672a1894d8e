#pragma once
// The assertion layer's piece of the process-wide state (core/process.h): the card's certificate as last
// decoded. OpenSSL's decoding of a certificate costs more than building and canonicalising the rest of
// an assertion, and the card gives the same bytes request after request.

#include "sslpp/src/x509_certificate.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace assertion {

struct DecodedCertificate {
    std::vector<std::uint8_t> der;
    sslpp::Certificate certificate;
    std::string base64;
};

struct AssertionState {
    DecodedCertificate lastCertificate;
};

AssertionState& assertionState();

// The certificate of these bytes, decoded only when they differ from the last ones; throws as
// sslpp::Certificate::fromDer does, and then keeps what it had.
const DecodedCertificate& decodedCertificate(std::span<const std::uint8_t> der);

} // namespace assertion

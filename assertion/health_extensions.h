#pragma once
// The two extensions of the health PKI that the assertion reads from the card's certificate.

#include "sslpp/src/x509_certificate.h"

#include <optional>
#include <string>

namespace assertion {

// The card type: "CPS", "CPF", "CDE-CPE" or "CPA"; none without the extension or for another type.
std::optional<std::string> cardType(const sslpp::Certificate& certificate);

// The specialty code: the extension's content after its first four bytes (the DER header of the
// sequence and of its string); none without the extension. Throws std::runtime_error when the content
// is shorter than four bytes.
std::optional<std::string> specialtyCode(const sslpp::Certificate& certificate);

} // namespace assertion

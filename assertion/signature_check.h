#pragma once
// The plug-in's own look at a signature before the assertion leaves it: a card or driver that returns a
// wrong signature fails the command here, with a message the user can act on, instead of the insurer
// refusing the request later.

#include <string_view>

namespace assertion {

class Generator;

inline constexpr std::string_view kWrongSignatureMessage =
    "La signature de l'assertion CPS est invalide : elle ne se vérifie pas avec le certificat de la carte. "
    "Vérifiez la carte CPS et son lecteur, puis recommencez.";

// Verifies the SignatureValue of the signed assertion with the public key of the certificate put in
// KeyInfo, over the canonical SignedInfo that was signed (one RSA-SHA256 verification). When it does not
// verify, logs an ERROR line and throws PluginException(kWrongSignatureMessage, -1).
void checkOwnSignature(const Generator& generator);

} // namespace assertion

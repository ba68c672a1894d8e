#pragma once
// What the professional's assertion is made from and signed with: the holder's signature certificate and
// the signature of a text, both the card's (cardSigner). An empty answer means the card is gone.

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace crypto {
class Session;
}

namespace assertion {

using Bytes = std::vector<unsigned char>;

struct Signer {
    std::function<Bytes()> certificate;                        // DER
    std::function<Bytes(std::span<const unsigned char>)> sign; // RSA-SHA256, PKCS #1 v1.5
};

// The card of the PKCS#11 session, watched but not held: once the plug-in drops the session, both answer
// nothing, so that building fails and the signature value stays empty.
Signer cardSigner(const std::shared_ptr<crypto::Session>& session);

} // namespace assertion

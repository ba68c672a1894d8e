/*
 * Wraps a card session as a Signer: one callable returns the card's signature certificate, the
 * other signs text with the card.
 */
#include "assertion/signer.h"

#include "crypto/session.h"

namespace assertion {

namespace {

// Room for the signatures of keys of up to 4096 bits.
constexpr std::size_t kSignatureCapacity = 512;

} // namespace

Signer cardSigner(const std::shared_ptr<crypto::Session>& session)
{
    // Held weakly, so the Signer never keeps the session alive; each call locks it anew and gives
    // empty bytes once it is dropped.
    const std::weak_ptr<crypto::Session> watched = session;
    return {
        [watched] {
            const auto card = watched.lock();
            return card ? card->getCertificate(crypto::CertificateKind::Signature) : Bytes();
        },
        [watched](std::span<const unsigned char> text) {
            const auto card = watched.lock();
            return card ? card->sign(text, kSignatureCapacity) : Bytes();
        },
    };
}

} // namespace assertion

#pragma once
// The assertion of the professional holding the CPS card: the card's signature certificate goes into it
// and the card signs it. The generator only watches the card session: when the session is dropped
// meanwhile, building fails and the signature value stays empty.

#include "assertion/generator.h"

#include <memory>

namespace crypto {
class Session;
}

namespace assertion {

class GeneratorCPS : public Generator {
public:
    void setSession(const std::shared_ptr<crypto::Session>& session) { session_ = session; }

    // Reads the card's signature certificate, then builds; std::runtime_error "Failed parse DER" when the
    // session is gone or the card gives no certificate that can be read.
    void build(const std::string& templateText) override;
    void releaseSession() override { session_.reset(); }
    // Base64 of the card's RSA-SHA256 signature of the canonical SignedInfo; empty when the session is gone.
    std::string signatureValue() override;
    std::string inclusivePrefixes() const override { return {}; }

private:
    std::weak_ptr<crypto::Session> session_;
};

} // namespace assertion

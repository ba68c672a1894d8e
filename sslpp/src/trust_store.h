#pragma once
// Verifying certificates up to trust anchors with OpenSSL's chain building, validity dates included.

#include "sslpp/src/handle.h"
#include "sslpp/src/x509_certificate.h"

#include <openssl/x509_vfy.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace sslpp {

class TrustStore {
public:
    explicit TrustStore(const std::vector<Certificate>& anchors);

    // None when the certificate chains up to an anchor, through `intermediates` where needed, with every
    // certificate of the chain valid at `when`; otherwise OpenSSL's reason.
    std::optional<std::string> verify(const Certificate& certificate, const std::vector<Certificate>& intermediates,
                                      std::time_t when) const;

private:
    Handle<X509_STORE, X509_STORE_free> store_;
};

} // namespace sslpp

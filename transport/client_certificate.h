#pragma once
// The client certificate of a request: none, or a PKCS#12 or PEM file for mutual TLS.

#include "core/http_transport.h"
#include "transport/option_chain.h"

#include <optional>

namespace transport {

// Without mutual TLS the certificate and key options are reset. With it, the file's extension (compared
// exactly: ".p12" or ".pem") chooses the options. Throws std::runtime_error when the files or the
// password the kind needs are missing, a file is not a regular one (a pipe, a device, a folder), or the
// kind is unknown ("Certificat invalide").
void applyClientCertificate(OptionChain& options, const std::optional<core::MutualTls>& mutualTls);

} // namespace transport

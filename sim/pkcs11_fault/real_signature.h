#pragma once
// A real RSA signature for a key that names a PEM private key, so that a signature made through this
// module verifies with the certificate beside it (where the plug-in checks its own assertions).

#include "crypto/pkcs11_types.h"

#include <optional>
#include <string>
#include <vector>

namespace pkcs11_fault {

// CKM_SHA256_RSA_PKCS hashes the data first; CKM_RSA_PKCS signs it as given (PKCS#1 v1.5 padding). None when
// the key does not read or the signature fails.
std::optional<std::vector<unsigned char>> realSignature(const std::string& keyPem,
                                                        crypto::pkcs11::CK_MECHANISM_TYPE mechanism,
                                                        const std::vector<unsigned char>& data);

} // namespace pkcs11_fault

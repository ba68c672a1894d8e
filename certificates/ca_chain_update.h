#pragma once
// The CA chain of the health PKI on disk: checked before the SOAP client trusts its CA file, and renewed
// from the PKI's publication server when missing or out of date.

#include <filesystem>
#include <string>

namespace certificates {

// The publication server; the environment variable KAVO_PKI_URL (a base such as http://127.0.0.1:8080)
// replaces it, for deployments behind a mirror and for tests.
inline constexpr const char* kPkiBaseUrl = "http://igc-sante.esante.gouv.fr";
inline constexpr const char* kProductionChainPath = "/AC/Chaine_de_certification-IGC-Sante.p7b";
inline constexpr const char* kTestChainPath = "/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b";

// Returns at once when the bundle and certificate files are there and every certificate is valid.
// Otherwise downloads both chains and installs the certificates that verify up to a trust anchor that did
// not come over the download (Resources/cacert_roots.pem, else the self-signed certificates of the bundle
// on disk); the previous bundle becomes the backup. Throws std::runtime_error when the chains cannot be
// downloaded, no anchor is known or nothing verifies (the files are then left as they were), and
// std::filesystem::filesystem_error on file failures.
void updateCertificates(const std::filesystem::path& caPath);

} // namespace certificates

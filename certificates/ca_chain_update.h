#pragma once
// The CA chain of the health PKI on disk: checked before the SOAP client trusts its CA file, and renewed
// from the PKI's publication server when missing or out of date.

#include "certificates/download_backoff.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace certificates {

// The publication server; the environment variable KAVO_PKI_URL (a base such as http://127.0.0.1:8080)
// replaces it, for deployments behind a mirror and for tests.
inline constexpr const char* kPkiBaseUrl = "http://igc-sante.esante.gouv.fr";
inline constexpr const char* kProductionChainPath = "/AC/Chaine_de_certification-IGC-Sante.p7b";
inline constexpr const char* kTestChainPath = "/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b";

// A chain that could not be had from the publication server (connection, time, size): "update_certificates :
// curl error : " and the reason.
class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns at once when the bundle and certificate files are there as regular files, the bundle within
// kMaxBundleBytes and kMaxChainCertificates, holding an authority, and every certificate valid. Otherwise
// downloads both chains and installs the authorities that verify up to a trust anchor that did not come
// over the download (Resources/cacert_roots.pem, else the self-signed certificates of the bundle on disk),
// each once; the previous bundle becomes the backup. Throws DownloadError when the chains cannot be
// downloaded, std::runtime_error when no anchor is known, nothing verifies, no authority came, the chains
// hold too many authorities or a file cannot be written (the files are then left as they were), and
// std::filesystem::filesystem_error on other file failures.
void updateCertificates(const std::filesystem::path& caPath);

// The same, where a publication that failed or was refused is not asked again while `backoff` holds it
// for the same address: the update then throws at once a DownloadError saying what failed and when the
// next try comes. The plug-in's requests go this way.
void updateCertificates(const std::filesystem::path& caPath, DownloadBackoff& backoff);

} // namespace certificates

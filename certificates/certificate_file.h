#pragma once
// Reading one certificate from a file: DER for a ".der" name, PEM (the first certificate) otherwise.

#include "sslpp/src/x509_certificate.h"

#include <filesystem>

namespace certificates {

// Throws std::runtime_error "File not found" or "Failed parse DER" for a ".der" file, and "Failed open
// PEM file" or "Failed parse PEM" for any other; "Not a regular file" for a pipe or a device, "File too
// large for a certificate (more than 1 MiB)" beyond 1 MiB.
sslpp::Certificate readCertificateFile(const std::filesystem::path& path);

} // namespace certificates

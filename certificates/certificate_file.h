#pragma once
// Reading one certificate from a file: DER for a ".der" name, PEM (the first certificate) otherwise.

#include "sslpp/src/x509_certificate.h"

#include <filesystem>

namespace certificates {

// Throws std::runtime_error "File not found" or "Failed parse DER" for a ".der" file, and "Failed open
// PEM file" or "Failed parse PEM" for any other.
sslpp::Certificate readCertificateFile(const std::filesystem::path& path);

} // namespace certificates

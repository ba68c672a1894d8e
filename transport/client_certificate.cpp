/*
 * Sets libcurl's client-certificate options for one request from its optional mutual TLS settings.
 * Without settings, the certificate and key options are set to null. Otherwise the texts are
 * checked for NULs and the certificate must be a regular file. Its extension then hands over to
 * applyPkcs12 or applyPem, each of which checks what its kind needs before setting options on the
 * chain and logging. Every failure is logged and then thrown as std::runtime_error before any
 * option of that kind is set.
 */
#include "transport/client_certificate.h"

#include "log/logger.h"
#include "transport/request_parameters.h"
#include "utils/file.h"

#include <filesystem>
#include <stdexcept>

namespace transport {

namespace {

enum class FileKind { missing, regular, other };

// libcurl opens the files the host names: a named pipe or a device would block it in open() or feed it
// without end, so only regular files are handed over.
FileKind fileKind(const std::string& path)
{
    std::error_code error;
    // The error_code overload turns an unreadable status into "missing" instead of throwing;
    // status follows symbolic links, so a link to a regular file is accepted.
    const auto status = std::filesystem::status(utils::pathFromUtf8(path), error);
    if (error || !std::filesystem::exists(status))
        return FileKind::missing;
    return std::filesystem::is_regular_file(status) ? FileKind::regular : FileKind::other;
}

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

void applyPkcs12(OptionChain& options, const core::MutualTls& tls)
{
    // A PKCS#12 file needs a password here; no key file is checked for this kind.
    if (!tls.password) {
        logger::error("No password for certificate {}", tls.cert);
        fail("PKCS12: Aucun mot de passe fourni pour le certificat");
    }
    options.text(CURL_OPTION(CURLOPT_SSLCERT), tls.cert.c_str(), "v.cert.c_str()")
        .text(CURL_OPTION(CURLOPT_SSLCERTTYPE), "P12", "\"P12\"")
        .secret(CURL_OPTION(CURLOPT_KEYPASSWD), tls.password->c_str(), "v.passwd.value().c_str()");
    logger::info("Connexion mutuelle");
    logger::info("    Type certificat: PKCS12");
    logger::info("    Certificat: {}", tls.cert);
}

void applyPem(OptionChain& options, const core::MutualTls& tls)
{
    if (!tls.key) {
        logger::error("No key for certificate {}", tls.cert);
        fail("PEM: Aucune clé fournie pour le certificat");
    }
    // Only the PEM kind needs a separate key file, and it gets the same regular-file check as the
    // certificate.
    const FileKind key = fileKind(*tls.key);
    if (key == FileKind::missing) {
        logger::error("Key {} not found", *tls.key);
        fail("PEM: Clé non trouvée");
    }
    if (key == FileKind::other) {
        logger::error("Key {} is not a regular file", *tls.key);
        fail("PEM: La clé n'est pas un fichier ordinaire");
    }
    options.text(CURL_OPTION(CURLOPT_SSLCERT), tls.cert.c_str(), "v.cert.c_str()")
        .text(CURL_OPTION(CURLOPT_SSLCERTTYPE), "PEM", "\"PEM\"")
        .text(CURL_OPTION(CURLOPT_SSLKEY), tls.key->c_str(), "v.key.value().c_str()")
        .text(CURL_OPTION(CURLOPT_SSLKEYTYPE), "PEM", "\"PEM\"");
    logger::info("Connexion mutuelle");
    logger::info("    Type certificat: PEM");
    logger::info("    Certificat: {}", tls.cert);
    logger::info("    Clé: {}", *tls.key);
}

} // namespace

void applyClientCertificate(OptionChain& options, const std::optional<core::MutualTls>& mutualTls)
{
    if (!mutualTls) {
        // Setting both options to null leaves the handle with no client certificate or key.
        options.text(CURL_OPTION(CURLOPT_SSLCERT), nullptr, "nullptr")
            .text(CURL_OPTION(CURLOPT_SSLKEY), nullptr, "nullptr");
        return;
    }
    const core::MutualTls& tls = *mutualTls;
    // libcurl would open the file named by the text before a NUL: another file.
    refuseNul("mutual.cert", tls.cert);
    // An absent key or password is checked as the empty text, which has no NUL.
    refuseNul("mutual.key", tls.key.value_or(""));
    refuseNul("mutual.password", tls.password.value_or(""));
    const FileKind cert = fileKind(tls.cert);
    if (cert == FileKind::missing) {
        logger::error("Certificate {} not found", tls.cert);
        fail("PKCS12: Certificat non trouvé");
    }
    if (cert == FileKind::other) {
        logger::error("Certificate {} is not a regular file", tls.cert);
        fail("Le certificat client n'est pas un fichier ordinaire");
    }
    // The comparison is exact and case-sensitive: "cert.P12" or "cert.pem.bak" ends in "Certificat
    // invalide".
    const auto extension = utils::pathFromUtf8(tls.cert).extension();
    if (extension == ".p12")
        return applyPkcs12(options, tls);
    if (extension == ".pem")
        return applyPem(options, tls);
    logger::error("Connexion mutuelle: Impossible de déterminer le type de certificat.");
    logger::error("    Certificat: {}", tls.cert);
    fail("Certificat invalide");
}

} // namespace transport

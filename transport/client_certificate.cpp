#include "transport/client_certificate.h"

#include "log/logger.h"
#include "utils/file.h"

#include <filesystem>
#include <stdexcept>

namespace transport {

namespace {

bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(utils::pathFromUtf8(path), error);
}

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

void applyPkcs12(OptionChain& options, const core::MutualTls& tls)
{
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
    if (!fileExists(*tls.key)) {
        logger::error("Key {} not found", *tls.key);
        fail("PEM: Clé non trouvée");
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
        options.text(CURL_OPTION(CURLOPT_SSLCERT), nullptr, "nullptr")
            .text(CURL_OPTION(CURLOPT_SSLKEY), nullptr, "nullptr");
        return;
    }
    const core::MutualTls& tls = *mutualTls;
    if (!fileExists(tls.cert)) {
        logger::error("Certificate {} not found", tls.cert);
        fail("PKCS12: Certificat non trouvé");
    }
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

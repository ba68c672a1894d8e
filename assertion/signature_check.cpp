/*
 * Verifies a freshly signed assertion against its own certificate. verificationFailure finds the
 * Signature, decodes SignatureValue, takes the certificate's RSA key and runs one RSA-SHA256
 * verification over the kept canonical SignedInfo. checkOwnSignature turns any failure text into a
 * log line and an exception.
 */
#include "assertion/signature_check.h"

#include "assertion/generator.h"
#include "core/plugin_exception.h"
#include "log/logger.h"
#include "utils/encoding.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace assertion {

namespace {

// Why the signature does not verify; empty when it does.
std::string verificationFailure(const Generator& generator)
{
    // The Signature is looked for as the Issuer's next sibling, where sign() inserts it.
    const pugi::xml_node signature = generator.issuer().next_sibling("Signature");
    if (!signature)
        return "aucun élément Signature";
    const auto bytes = utils::decodeBase64(signature.child_value("SignatureValue"));
    if (!bytes || bytes->empty())
        return "SignatureValue vide ou illisible";
    // A Generator that never loaded a certificate gives no key here.
    EVP_PKEY* key = generator.certificate() ? X509_get0_pubkey(generator.certificate().get()) : nullptr;
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return "le certificat de signature n'a pas de clé RSA";

    const std::string& signedInfo = generator.canonicalSignedInfo();
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    ERR_clear_error();
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestVerify(context.get(), bytes->data(), bytes->size(),
                         reinterpret_cast<const unsigned char*>(signedInfo.data()), signedInfo.size()) != 1) {
        // The fixed reason stays only when OpenSSL left no error queued; otherwise the last
        // error's text replaces it, and the queue is then cleared so it does not reach later
        // calls.
        char reason[256] = "signature RSA-SHA256 fausse";
        if (const unsigned long code = ERR_peek_last_error())
            ERR_error_string_n(code, reason, sizeof reason);
        ERR_clear_error();
        return reason;
    }
    return {};
}

} // namespace

void checkOwnSignature(const Generator& generator)
{
    // An empty text means the signature verified.
    const std::string failure = verificationFailure(generator);
    if (failure.empty())
        return;
    logger::error("Signature de l'assertion CPS {} invalide avec la clé du certificat de signature : {}.",
                  generator.id(), failure);
    throw PluginException(std::string(kWrongSignatureMessage), -1);
}

} // namespace assertion

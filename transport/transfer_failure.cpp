/*
 * Turns a failed exchange's TransferOutcome into one French cause. failureCause tries its sources
 * in a fixed order: an option libcurl refused, the proxy's answer to CONNECT, a libcurl result
 * that has one clear cause, the handshake's unanswered certificate request, an OpenSSL reason read
 * from the error buffer, and then the socket's system error. It ends on libcurl's own text. Each
 * helper reads one source and returns nullopt when that source says nothing, so that the next one
 * can try.
 */
#include "transport/transfer_failure.h"

#include "platform/socket_error.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace transport {

namespace {

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string withDetail(std::string_view cause, const TransferOutcome& outcome)
{
    // An empty buffer leaves the cause bare, as "le délai est dépassé", rather than ending it on
    // empty brackets.
    return outcome.detail.empty() ? std::string(cause) : fmt::format("{} ({})", cause, outcome.detail);
}

// The reason of the OpenSSL error libcurl quotes in its buffer ("... error:0A00045C:SSL routines::..."),
// when it is one of the TLS library's.
std::optional<int> sslReason(std::string_view detail)
{
    const auto at = detail.find("error:");
    // The code needs six characters for "error:" and eight hex digits after them. A buffer that
    // ends sooner past the marker has no code to read.
    if (at == std::string_view::npos || detail.size() < at + 14)
        return std::nullopt;
    const std::string hex(detail.substr(at + 6, 8));
    char* end = nullptr;
    const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
    // strtoul must take all eight characters as hex, or the text there is not a code. A code of
    // any other library gives nullopt, so that tlsCause yields and the socket's error is tried.
    if (end != hex.c_str() + hex.size() || ERR_GET_LIB(code) != ERR_LIB_SSL)
        return std::nullopt;
    return ERR_GET_REASON(code);
}

// Called only for a CONNECT status of 300 or more. 407 and 401 split on whether credentials were
// sent. Any other status is a refused tunnel: a 403 gives "le proxy ... a refusé le tunnel vers
// ... (HTTP 403)".
std::string proxyCause(const TransferOutcome& outcome)
{
    // 407 is the proxy's "who are you"; tinyproxy says 401 when the credentials it got are wrong.
    if (outcome.proxyStatus == 407 || outcome.proxyStatus == 401)
        return outcome.proxyCredentials
                   ? fmt::format("le proxy {} a refusé l'identifiant ou le mot de passe (HTTP {})", outcome.proxy,
                                 outcome.proxyStatus)
                   : fmt::format("le proxy {} demande une authentification (HTTP {}) : renseignez les paramètres "
                                 "\"ProxyUser\" et \"ProxyPassword\"",
                                 outcome.proxy, outcome.proxyStatus);
    return fmt::format("le proxy {} a refusé le tunnel vers {} (HTTP {})", outcome.proxy, outcome.server,
                       outcome.proxyStatus);
}

std::string certificateCause(const TransferOutcome& outcome)
{
    // verifyResult holds OpenSSL's verdict on the chain. Several codes share one cause, and any
    // code not listed goes on to the name check below.
    switch (outcome.verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "le certificat du serveur a expiré";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "le certificat du serveur n'est pas encore valide : vérifiez l'horloge du poste";
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
        return "le certificat du serveur a une clé trop faible (RSA ou DH de moins de 2048 bits)";
    case X509_V_ERR_CA_MD_TOO_WEAK:
        return "le certificat du serveur est signé par un algorithme trop faible (SHA-1 ou moins)";
    case X509_V_ERR_CERT_REVOKED:
        return "le certificat du serveur est révoqué";
    // Each way the chain fails to reach the CA file gives the same cause.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return "le certificat du serveur n'est pas émis par l'IGC Santé (il ne remonte pas à la chaîne de "
               "certification cacert.crt)";
    default:
        break;
    }
    // libcurl checks the name itself, after OpenSSL found the chain good.
    if (holds(outcome.detail, "host name") || holds(outcome.detail, "common name"))
        return fmt::format("le certificat du serveur ne porte pas le nom {}", outcome.server);
    // A failure that is neither a listed chain code nor a name mismatch keeps libcurl's words in
    // brackets.
    return withDetail("le certificat du serveur n'est pas reconnu", outcome);
}

// Only alerts about a client certificate give a cause here. Each one is told differently depending
// on whether a certificate was given, and any other reason returns nullopt so that tlsCause goes
// on.
std::optional<std::string> clientCertificateCause(int reason, const TransferOutcome& outcome)
{
    switch (reason) {
    case SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED:
        return outcome.clientCertificate ? "le serveur n'a pas reçu le certificat client"
                                         : "le serveur demande un certificat client et aucun n'a été fourni "
                                           "(option \"mutual\")";
    case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
    case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
    case SSL_R_TLSV1_ALERT_ACCESS_DENIED:
        return outcome.clientCertificate ? "le serveur a refusé le certificat client"
                                         : "le serveur demande un certificat client et aucun n'a été fourni "
                                           "(option \"mutual\")";
    // A bare handshake failure does not say whether the certificate was the cause, hence the
    // question in both texts.
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
        return outcome.clientCertificate
                   ? "le serveur a refusé la négociation TLS (certificat client refusé ?)"
                   : "le serveur a refusé la négociation TLS (demande-t-il un certificat client ? aucun n'a été "
                     "fourni)";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> tlsCause(const TransferOutcome& outcome)
{
    // This is nullopt only when the buffer holds no TLS library code. Once a reason is found,
    // every path below returns a cause, so socketCause runs only without one.
    const auto reason = sslReason(outcome.detail);
    if (!reason)
        return std::nullopt;
    if (auto client = clientCertificateCause(*reason, outcome))
        return client;
    switch (*reason) {
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_LEGACY_SIGALG_DISALLOWED_OR_UNSUPPORTED:
        return "la version de TLS du serveur est refusée (TLS 1.2 au moins)";
    case SSL_R_DH_KEY_TOO_SMALL:
    case SSL_R_EE_KEY_TOO_SMALL:
    case SSL_R_CA_KEY_TOO_SMALL:
        return "le serveur propose une clé trop faible (RSA ou DH de moins de 2048 bits)";
    case SSL_R_CA_MD_TOO_WEAK:
        return "le certificat du serveur est signé par un algorithme trop faible (SHA-1 ou moins)";
    // These reasons mean that what came back could not be read as TLS, so the address is named.
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_HTTP_REQUEST:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
        return fmt::format("le serveur {} ne répond pas en TLS à cette adresse", outcome.server);
    case SSL_R_UNEXPECTED_EOF_WHILE_READING:
        return "la connexion a été fermée pendant la négociation TLS";
    default:
        // A TLS reason not listed still ends here, with libcurl's text, rather than falling
        // through to the socket.
        return withDetail("la connexion sécurisée a échoué", outcome);
    }
}

// The connection itself: refused, reset, unreachable.
std::optional<std::string> socketCause(const TransferOutcome& outcome)
{
    // Behind a proxy, the socket is the proxy's, so the proxy is the one named.
    const std::string& peer = outcome.proxy.empty() ? outcome.server : outcome.proxy;
    const char* what = outcome.proxy.empty() ? "au serveur" : "au proxy";
    // Within TLS libcurl gives the system's error only in its text (the same words on every system).
    const auto kind = outcome.osError == 0 && holds(outcome.detail, "reset by peer")
                          ? platform::SocketError::reset
                          : platform::socketErrorKind(outcome.osError);
    // Any other kind, none included, gives nullopt, and failureCause falls back on libcurl's
    // generic text.
    switch (kind) {
    case platform::SocketError::refused:
        return fmt::format("la connexion {} {} est refusée", what, peer);
    case platform::SocketError::reset:
        return "la connexion a été coupée par le serveur ou le réseau (réinitialisée)";
    case platform::SocketError::unreachable:
        return fmt::format("{} est injoignable (réseau)", peer);
    case platform::SocketError::timedOut:
        return fmt::format("la connexion {} {} n'a pas abouti dans le délai", what, peer);
    default:
        return std::nullopt;
    }
}

// Which bound ran out, from libcurl's words for each.
std::string timeoutCause(const TransferOutcome& outcome)
{
    // The texts are checked from the narrowest bound to the widest. With only an overall limit of
    // 30 s taken from the host, the cause is "le délai de 30 s est dépassé (paramètre "Timeout")".
    if (holds(outcome.detail, "Connection timed out") || holds(outcome.detail, "Resolving timed out"))
        return fmt::format("la connexion à {} n'a pas abouti en {} s",
                           outcome.proxy.empty() ? outcome.server : outcome.proxy, outcome.connectSeconds);
    if (holds(outcome.detail, "Operation too slow"))
        return fmt::format("le serveur n'a rien envoyé pendant {} s", outcome.stallSeconds);
    // A limit of 0 means there was none, so the cause keeps libcurl's words instead of a number.
    if (outcome.timeoutSeconds > 0)
        return fmt::format("le délai de {} s est dépassé{}", outcome.timeoutSeconds,
                           outcome.timeoutFromHost ? " (paramètre \"Timeout\")" : "");
    return withDetail("le délai est dépassé", outcome);
}

} // namespace

// A receive error counts only when the buffer names the response headers. Any "Out of memory"
// counts, because this exchange gives no other source for it.
bool headersRefusedByLibcurl(const TransferOutcome& outcome)
{
    // A line past libcurl's bound fills its buffer, which answers "Out of memory" without a word.
    return outcome.result == CURLE_OUT_OF_MEMORY ||
           (outcome.result == CURLE_RECV_ERROR && holds(outcome.detail, "response headers"));
}

std::string failureCause(const TransferOutcome& outcome)
{
    // A refused option means the transfer never ran, so result is that option's refusal code and
    // nothing else in the outcome applies.
    if (!outcome.failedOption.empty())
        return fmt::format("libcurl a refusé l'option {} ({})", outcome.failedOption,
                           curl_easy_strerror(outcome.result));
    // Checked before result: after a refused CONNECT, libcurl's result does not name the proxy.
    if (outcome.proxyStatus >= 300)
        return proxyCause(outcome);
    // These results each have a single cause. Any other result is left to the checks below.
    switch (outcome.result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return fmt::format("le nom du proxy {} ne se résout pas (DNS)", outcome.proxy);
    case CURLE_COULDNT_RESOLVE_HOST:
        return fmt::format("le nom du serveur {} ne se résout pas (DNS)", outcome.server);
    case CURLE_OPERATION_TIMEDOUT:
        return timeoutCause(outcome);
    case CURLE_PEER_FAILED_VERIFICATION:
        return certificateCause(outcome);
    case CURLE_SSL_CERTPROBLEM:
        return withDetail("le certificat client ne peut être lu (fichier ou mot de passe incorrect)", outcome);
    case CURLE_SSL_CACERT_BADFILE:
        return "la chaîne de certification cacert.crt ne peut être lue";
    case CURLE_GOT_NOTHING:
        return "le serveur a fermé la connexion sans répondre";
    case CURLE_PARTIAL_FILE:
        return "la connexion a été fermée avant la fin de la réponse";
    case CURLE_URL_MALFORMAT:
        return "le paramètre \"URL\" n'est pas une adresse valide";
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return withDetail("le serveur a interrompu l'échange HTTP/2", outcome);
    default:
        break;
    }
    // The server's alert may be lost to the reset that follows it: what the handshake showed remains.
    if (outcome.certificateRequested && !outcome.clientCertificate)
        return "le serveur demande un certificat client et aucun n'a été fourni (option \"mutual\")";
    // libcurl says so after a request it had to send again (HTTP/2 refused for HTTP/1.1).
    if (holds(outcome.detail, "Empty reply from server"))
        return "le serveur a fermé la connexion sans répondre";
    // The TLS reason comes before the socket, because a handshake that breaks also leaves a socket
    // error behind.
    if (auto tls = tlsCause(outcome))
        return *tls;
    if (auto socket = socketCause(outcome))
        return *socket;
    // The last resort: libcurl's generic text for the result, with its buffer.
    return withDetail(fmt::format("échec de l'échange : {}", curl_easy_strerror(outcome.result)), outcome);
}

} // namespace transport

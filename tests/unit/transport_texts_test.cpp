// What the HTTPS client says and shows where the end-to-end tests cannot lead a peer: the cause of each
// kind of failure (certificate checks, a proxy's answers, alerts about the client certificate), what the
// trace masks, which answers are the insurer's, and the proxy chosen from the system's settings (Windows'
// WinHTTP texts) and the other sources.

#include "core/plugin_exception.h"
#include "tests/support/case_names.h"
#include "transport/foreign_answer.h"
#include "transport/proxy.h"
#include "transport/trace.h"
#include "transport/transfer_failure.h"

#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>

#include <map>

namespace {

using testing_support::caseName;
using testing_support::PrintTo;

// Builds a TransferOutcome with the given libcurl result and detail and a fixed server, so every
// expected text that names the target can name "services.example".
transport::TransferOutcome outcome(CURLcode result, std::string detail = {})
{
    transport::TransferOutcome made;
    made.result = result;
    made.detail = std::move(detail);
    made.server = "services.example";
    return made;
}

// One row of the failure table: the row's name for the suite's name generator, the outcome handed
// to failureCause and the exact French text expected back.
struct CauseCase {
    const char* name;
    transport::TransferOutcome outcome;
    std::string cause;
};

class FailureCause : public ::testing::TestWithParam<CauseCase> {};

// The comparison is exact, so any change of wording, punctuation or accent in failureCause's texts
// fails the matching row.
TEST_P(FailureCause, IsSaidInFrench) { EXPECT_EQ(transport::failureCause(GetParam().outcome), GetParam().cause); }

// Models a failed certificate check: CURLE_PEER_FAILED_VERIFICATION plus an OpenSSL X509_V_ERR
// code in verifyResult. The rows show that this code picks the text: not yet valid (with a hint to
// check the clock), revoked, self-signed, or a CA key too small.
transport::TransferOutcome verified(long result)
{
    auto made = outcome(CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem");
    made.verifyResult = result;
    return made;
}

// Models a TLS alert: the detail carries an OpenSSL error string with the given code, and
// clientCertificate records whether a client certificate was offered. The rows pair each code with
// that flag, so the cause can tell a refused certificate from a missing one.
transport::TransferOutcome alert(const char* code, bool clientCertificate)
{
    auto made = outcome(CURLE_SSL_CONNECT_ERROR, std::string("OpenSSL/3.0: error:") + code + ":SSL routines::alert");
    made.clientCertificate = clientCertificate;
    return made;
}

// Models a failure through a proxy: the proxy address, the status the proxy answered and whether
// proxy credentials were sent. The name-resolution row passes 0, since no proxy answer can exist
// there.
transport::TransferOutcome viaProxy(CURLcode result, long status, bool credentials)
{
    auto made = outcome(result);
    made.proxy = "http://proxy:3128";
    made.proxyStatus = status;
    made.proxyCredentials = credentials;
    return made;
}

// other_library_error shows that an OpenSSL error with no text of its own falls back to libcurl's
// wording plus the detail in parentheses. client_certificate_unreadable appends the detail in the
// same way. The proxy rows name both the proxy and the target server.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailureCause,
    ::testing::Values(
        CauseCase{"not_yet_valid", verified(X509_V_ERR_CERT_NOT_YET_VALID),
                  "le certificat du serveur n'est pas encore valide : vérifiez l'horloge du poste"},
        CauseCase{"revoked", verified(X509_V_ERR_CERT_REVOKED), "le certificat du serveur est révoqué"},
        CauseCase{"self_signed", verified(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT),
                  "le certificat du serveur n'est pas émis par l'IGC Santé (il ne remonte pas à la chaîne de "
                  "certification cacert.crt)"},
        CauseCase{"ca_key_too_small", verified(X509_V_ERR_CA_KEY_TOO_SMALL),
                  "le certificat du serveur a une clé trop faible (RSA ou DH de moins de 2048 bits)"},
        CauseCase{"client_certificate_refused", alert("0A000412", true), "le serveur a refusé le certificat client"},
        CauseCase{"unknown_ca_without_certificate", alert("0A000418", false),
                  "le serveur demande un certificat client et aucun n'a été fourni (option \"mutual\")"},
        CauseCase{"handshake_failure_with_certificate", alert("0A000410", true),
                  "le serveur a refusé la négociation TLS (certificat client refusé ?)"},
        CauseCase{"dh_key_too_small", alert("0A00018A", false),
                  "le serveur propose une clé trop faible (RSA ou DH de moins de 2048 bits)"},
        CauseCase{"other_library_error", outcome(CURLE_SSL_CONNECT_ERROR, "error:0480006C:PEM routines::no start line"),
                  "échec de l'échange : SSL connect error (error:0480006C:PEM routines::no start line)"},
        CauseCase{"client_certificate_unreadable", outcome(CURLE_SSL_CERTPROBLEM, "could not load PKCS12"),
                  "le certificat client ne peut être lu (fichier ou mot de passe incorrect) (could not load PKCS12)"},
        CauseCase{"proxy_forbids_the_tunnel", viaProxy(CURLE_RECV_ERROR, 403, true),
                  "le proxy http://proxy:3128 a refusé le tunnel vers services.example (HTTP 403)"},
        CauseCase{"proxy_name", viaProxy(CURLE_COULDNT_RESOLVE_PROXY, 0, false),
                  "le nom du proxy http://proxy:3128 ne se résout pas (DNS)"},
        CauseCase{"connect_time_out", outcome(CURLE_OPERATION_TIMEDOUT, "Connection timed out after 30001 ms"),
                  "la connexion à services.example n'a pas abouti en 0 s"},
        CauseCase{"nothing_came", outcome(CURLE_GOT_NOTHING), "le serveur a fermé la connexion sans répondre"},
        CauseCase{"name_not_resolved", outcome(CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: services.example"),
                  "le nom du serveur services.example ne se résout pas (DNS)"},
        CauseCase{"http2_stream_reset", outcome(CURLE_HTTP2_STREAM),
                  "le serveur a interrompu l'échange HTTP/2"}),
    caseName);

// The trace keeps libcurl's words and drops the credentials, in HTTP/1.1 and HTTP/2 forms alike.
struct MaskCase {
    const char* name;
    // Raw trace text as libcurl would emit it, handed to TraceMask::masked.
    std::string trace;
    // Exact text masked must return; any character outside the masked spans stays as it was.
    std::string shown;
};

class TraceMasking : public ::testing::TestWithParam<MaskCase> {};

TEST_P(TraceMasking, HidesCredentials)
{
    // Two secrets are registered plus an empty one. The nothing_to_hide row requires that the
    // empty entry masks nothing, so the text comes back unchanged.
    transport::TraceMask mask;
    mask.add("cabinet");
    mask.add("Mdp-Secret");
    mask.add("");
    EXPECT_EQ(mask.masked(GetParam().trace), GetParam().shown);
}

// The header rows show that everything after an Authorization or Proxy-Authorization name is
// replaced, scheme included, in upper or lower case and in HTTP/2's bracket form. user_named shows
// the whole quoted user is hidden, domain prefix included. secret_anywhere shows every occurrence
// of a registered secret is masked, not only the first.
INSTANTIATE_TEST_SUITE_P(
    Traces, TraceMasking,
    ::testing::Values(
        MaskCase{"proxy_header", "CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: Basic Y2FiaW5ldA==\r\nHost: h\r\n",
                 "CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: ********\r\nHost: h\r\n"},
        MaskCase{"server_header_lower_case", "authorization: NTLM TlRMTVNT\r\n", "authorization: ********\r\n"},
        MaskCase{"http2_form", "[HTTP/2] [1] [authorization: Basic eA==]", "[HTTP/2] [1] [authorization: ********]"},
        MaskCase{"user_named", "Proxy auth using NTLM with user 'DOMAINE\\\\cabinet'",
                 "Proxy auth using NTLM with user '********'"},
        MaskCase{"secret_anywhere", "password Mdp-Secret then Mdp-Secret", "password ******** then ********"},
        MaskCase{"nothing_to_hide", "Connected to 127.0.0.1 port 443", "Connected to 127.0.0.1 port 443"}),
    caseName);

// isSoapEnvelope needs an Envelope root in the SOAP 1.2 or 1.1 namespace, prefixed or default. It
// rejects another namespace, HTML that merely contains the word, and empty text.
TEST(ForeignAnswer, OnlyEnvelopesPassOutside2xx)
{
    const std::string fault = R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body/></e:Envelope>)";
    EXPECT_TRUE(transport::isSoapEnvelope(fault));
    EXPECT_TRUE(transport::isSoapEnvelope(R"(<Envelope xmlns="http://schemas.xmlsoap.org/soap/envelope/"/>)"));
    EXPECT_FALSE(transport::isSoapEnvelope(R"(<e:Envelope xmlns:e="urn:autre"/>)"));
    EXPECT_FALSE(transport::isSoapEnvelope("<html><body>Envelope</body></html>"));
    EXPECT_FALSE(transport::isSoapEnvelope(""));
    // A 500 carrying an envelope is let through (nullopt), so a SOAP fault still reaches the
    // caller.
    EXPECT_EQ(transport::foreignAnswerRefusal(500, "HTTP/1.1 500 Internal Server Error\r\n\r\n", fault), std::nullopt);
    // A 204 passes even with an HTML body, because only answers outside 2xx are checked.
    EXPECT_EQ(transport::foreignAnswerRefusal(204, "HTTP/1.1 204 No Content\r\n\r\n", "<html/>"), std::nullopt);
    // The headers hold two answers: the proxy's 407, then the server's 301. The refusal text uses
    // the last status line and its Location header, so the proxy's intermediate answer does not
    // appear.
    EXPECT_EQ(transport::foreignAnswerRefusal(
                  301, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\nHTTP/1.1 301 Moved Permanently\r\nLocation: https://b/\r\n\r\n",
                  "<html/>"),
              "La réponse du web service est refusée : HTTP 301 Moved Permanently, redirection vers https://b/, sans "
              "enveloppe SOAP.");
}

// The proxy from each source in turn: the host's parameter, the environment, the system's settings.
struct Sources {
    // Host parameters by exact name, such as "Proxy", "ProxyUser" and "ProxyPassword", which
    // chooseProxy reads through ProxySources::parameter.
    std::map<std::string, std::string> parameters;
    // Environment variables by exact name; the lower-case-only rule for http_proxy depends on the
    // case of these keys.
    std::map<std::string, std::string> environment;
    // The system's proxy setting; nullopt when the system reports none.
    std::optional<platform::SystemProxy> system;

    transport::ProxySources get() const
    {
        transport::ProxySources sources;
        // Each callback captures its map by value, so the ProxySources it returns stays usable
        // after this Sources object or the test parameter is gone.
        const auto lookup = [](const std::map<std::string, std::string>& values) {
            return [values](const std::string& name) -> std::optional<std::string> {
                const auto found = values.find(name);
                return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
            };
        };
        sources.parameter = lookup(parameters);
        sources.environment = lookup(environment);
        // The setting is copied so the lambda does not capture this. The lambda ignores the name
        // it is asked for and returns the same setting every time.
        const auto system = this->system;
        sources.system = [system](const std::string&) { return system; };
        return sources;
    }
};

struct ChoiceCase {
    const char* name;
    Sources sources;
    // URL whose scheme and host decide which proxy entry and which bypass rule apply.
    std::string target;
    // Expected describeProxy text: the address (or "aucun") followed by its source in parentheses.
    std::string shown; // describeProxy
    // Expected decoded user; empty when no credentials come from any source.
    std::string user;
    std::string password;
};

class ProxyChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ProxyChoice, FromItsSource)
{
    // Sources are rebuilt for each case by get(), so each case's lookups see only that case's
    // maps.
    const transport::ProxySetting proxy = transport::chooseProxy(GetParam().target, GetParam().sources.get());
    EXPECT_EQ(transport::describeProxy(proxy), GetParam().shown);
    EXPECT_EQ(proxy.user, GetParam().user);
    EXPECT_EQ(proxy.password, GetParam().password);
}

// Per-scheme list in the system's "scheme=host:port" form, a bypass list holding <local> and a
// wildcard pattern, and the label describeProxy shows as the source.
const platform::SystemProxy kWinHttp{"http=web:8080;https=secure:8443", "<local>;*.intra.fr", "WinHTTP"};

// parameter_first shows the parameter beats both the environment and the system. In
// credentials_of_the_address, the percent-encoded user and password are decoded (%5C to a
// backslash, %40 to @) and left out of the shown address. In credentials_of_the_parameters_win,
// ProxyUser and ProxyPassword replace the address's own credentials. direct_whatever_else shows "
// direct ", trimmed and in any case, stops the search with no proxy.
INSTANTIATE_TEST_SUITE_P(
    Sources, ProxyChoice,
    ::testing::Values(
        ChoiceCase{"parameter_first",
                   {{{"Proxy", "http://p:3128"}}, {{"https_proxy", "http://e:1"}}, kWinHttp},
                   "https://a.fr/lps",
                   "http://p:3128 (paramètre \"Proxy\")", "", ""},
        ChoiceCase{"credentials_of_the_address",
                   {{{"Proxy", "http://dom%5Cuser:p%40ss@p:3128"}}, {}, std::nullopt},
                   "https://a.fr/lps",
                   "http://p:3128 (paramètre \"Proxy\", identifiant fourni)",
                   "dom\\user",
                   "p@ss"},
        ChoiceCase{"credentials_of_the_parameters_win",
                   {{{"Proxy", "http://u:x@p:3128"}, {"ProxyUser", "cabinet"}, {"ProxyPassword", "mdp"}}, {}, std::nullopt},
                   "https://a.fr/lps",
                   "http://p:3128 (paramètre \"Proxy\", identifiant fourni)",
                   "cabinet",
                   "mdp"},
        ChoiceCase{"direct_whatever_else", {{{"Proxy", " direct "}}, {{"https_proxy", "e:1"}}, kWinHttp},
                   "https://a.fr/lps", "aucun (paramètre \"Proxy\" : DIRECT)", "", ""},
        ChoiceCase{"environment_without_scheme", {{}, {{"HTTPS_PROXY", "e:8080"}}, kWinHttp}, "https://a.fr/lps",
                   "http://e:8080 (variable HTTPS_PROXY)", "", ""},
        ChoiceCase{"http_proxy_only_in_lower_case", {{}, {{"HTTP_PROXY", "bad:1"}, {"all_proxy", "all:2"}}, std::nullopt},
                   "http://pki.fr/AC", "http://all:2 (variable all_proxy)", "", ""},
        ChoiceCase{"system_per_scheme", {{}, {}, kWinHttp}, "https://a.fr/lps", "http://secure:8443 (WinHTTP)", "", ""},
        ChoiceCase{"system_for_plain_http", {{}, {}, kWinHttp}, "http://pki.fr/AC", "http://web:8080 (WinHTTP)", "", ""},
        ChoiceCase{"system_bypass_local", {{}, {}, kWinHttp}, "https://serveur/lps", "aucun (WinHTTP)", "", ""},
        ChoiceCase{"system_bypass_pattern", {{}, {}, kWinHttp}, "https://lps.intra.fr/lps", "aucun (WinHTTP)", "", ""},
        ChoiceCase{"system_says_direct", {{}, {}, platform::SystemProxy{"", "", "WinHTTP, script"}}, "https://a.fr/",
                   "aucun (WinHTTP, script)", "", ""},
        ChoiceCase{"nothing", {}, "https://a.fr/lps", "aucun (aucun réglage)", "", ""}),
    caseName);

// systemProxyFor: a bare entry serves every scheme, and "scheme=" entries are matched
// case-insensitively whether separated by ";" or a space. With no matching entry the result is "".
// bypassedBySystem: an empty list bypasses nothing, "*" matches any run of characters, case is
// ignored, and the pattern must match the whole host, so a host that only contains ".intra.fr" is
// not bypassed.
TEST(ProxyChoice, SystemTexts)
{
    EXPECT_EQ(transport::systemProxyFor("proxy:8080", "https"), "proxy:8080");
    EXPECT_EQ(transport::systemProxyFor("http=a:1;https=b:2", "https"), "b:2");
    EXPECT_EQ(transport::systemProxyFor("HTTPS=b:2 a:1", "https"), "b:2");
    EXPECT_EQ(transport::systemProxyFor("ftp=f:21;socks=s:1080", "https"), "");
    EXPECT_FALSE(transport::bypassedBySystem("a.fr", ""));
    EXPECT_TRUE(transport::bypassedBySystem("10.1.2.3", "10.*"));
    EXPECT_TRUE(transport::bypassedBySystem("LPS.Intra.FR", "*.intra.fr"));
    EXPECT_FALSE(transport::bypassedBySystem("intra.fr.ailleurs.com", "*.intra.fr"));
}

TEST(ProxyChoice, AnAddressLibcurlDoesNotReadIsRefusedNamingItsSource)
{
    Sources sources;
    // An unclosed IPv6 bracket, from the lower-case https_proxy variable, makes an address
    // chooseProxy refuses.
    sources.environment = {{"https_proxy", "http://[::1"}};
    try {
        transport::chooseProxy("https://a.fr/", sources.get());
        // Reaching this line means chooseProxy returned a setting instead of throwing.
        FAIL() << "chosen";
    } catch (const PluginException& e) {
        // Position 0 requires the message to begin with this prefix, naming the source; what
        // follows the opening parenthesis is left free.
        EXPECT_EQ(e.message().find("Le proxy (variable https_proxy) n'est pas une adresse valide ("), 0u) << e.message();
    }
}

} // namespace

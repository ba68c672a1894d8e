// Commands 15 and 5 through the host harness when the exchange goes wrong: each failure answered with its
// own cause in French (for the host and in the ERROR line), parameters libcurl would misread refused before
// anything leaves, answers that are not the insurer's (a status outside 2xx without a SOAP envelope) and
// headers past their limit refused, and the TLS floor held whatever OpenSSL's configuration allows.

#include "tests/support/case_names.h"
#include "tests/support/ports.h"
#include "tests/support/soap_exchange.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using namespace testing_support;
using testing_support::PrintTo;

constexpr const char* kEmptyAnswer = "La reponse du web service est vide";

// Whether a line starts and ends so.
bool logHas(const std::vector<std::string>& lines, const std::string& start, const std::string& end)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with(start) && l.ends_with(end); });
}

class TransferFailure : public SoapExchange {};

struct CauseCase {
    const char* name;
    std::string target; // the URL; empty: the insurer's server named below
    const char* server;
    std::string cause;
    std::string curlError; // libcurl's text on the ERROR line; empty: any (a reset comes in one phase or another)
};

class FailureCause : public TransferFailure, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(FailureCause, IsNamedForTheHostAndInTheLog)
{
    const std::string target = GetParam().target.empty() ? url({}, GetParam().server) : GetParam().target;
    EXPECT_EQ(errorMessage(last(send(target))), std::string(kEmptyAnswer) + " : " + GetParam().cause + ".");
    EXPECT_TRUE(logHas(log(), "ERROR: Erreur curl: " + GetParam().curlError, " : " + GetParam().cause));
    EXPECT_TRUE(received().empty());
}

// A port nothing listens on.
std::string closedPort() { return "https://127.0.0.1:" + std::to_string(freePort()) + "/lps"; }

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureCause,
    ::testing::Values(
        CauseCase{"tls_version_refused", "", "tls11", "la version de TLS du serveur est refusée (TLS 1.2 au moins)",
                  "SSL connect error"},
        CauseCase{"connection_refused", closedPort(), "", "la connexion au serveur 127.0.0.1 est refusée",
                  "Couldn't connect to server"},
        CauseCase{"connection_reset", "", "reset",
                  "la connexion a été coupée par le serveur ou le réseau (réinitialisée)", ""},
        CauseCase{"name_not_resolved", "https://nom-inexistant.invalid/lps", "",
                  "le nom du serveur nom-inexistant.invalid ne se résout pas (DNS)", "Couldn't resolve host name"}),
    caseName);

// What libcurl would misread (a text up to a NUL, a URL it does not take) fails naming the parameter, before
// anything leaves; the command after it works.
struct ParameterCase {
    const char* name;
    const char* parameter;
    std::string value;
    std::string message;
};

class RefusedParameter : public TransferFailure, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(RefusedParameter, BeforeAnythingIsSent)
{
    const std::string good = url();
    std::string target = good;
    std::vector<std::string> before;
    if (std::string(GetParam().parameter) == "URL")
        target = GetParam().value == "NUL" ? good + std::string("\0.ailleurs", 10) : GetParam().value;
    else
        before.push_back(call(kSetParameter, GetParam().parameter, GetParam().value));
    const HostResult result = send(target, "{}", before);
    EXPECT_EQ(errorMessage(last(result)), GetParam().message);
    EXPECT_TRUE(received().empty());
    const HostResult next = session_.run({call(kSetParameter, "URL", good), call(kSetParameter, "Proxy", ""),
                                          call(kSetParameter, "ProxyPassword", ""),
                                          call(kSetParameter, "Timeout", "10"), call(kSendSoap, signedEnvelope(), "{}")});
    EXPECT_EQ(next.json(4)["status"], "ok") << last(next);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, RefusedParameter,
    ::testing::Values(
        ParameterCase{"url_with_a_nul", "URL", "NUL", "La valeur de \"URL\" contient un caractère nul : elle est refusée."},
        ParameterCase{"url_with_a_space", "URL", "https://127.0.0.1/l ps",
                      "Le paramètre \"URL\" n'est pas une adresse valide (Bad path) : il est refusé."},
        ParameterCase{"timeout_with_a_nul", "Timeout", std::string("30\0s", 4),
                      "La valeur de \"Timeout\" contient un caractère nul : elle est refusée."},
        ParameterCase{"proxy_with_a_nul", "Proxy", std::string("http://127.0.0.1:3128\0x", 23),
                      "La valeur de \"Proxy\" contient un caractère nul : elle est refusée."},
        ParameterCase{"proxy_not_an_address", "Proxy", "http://[proxy",
                      "Le proxy (paramètre \"Proxy\") n'est pas une adresse valide (Bad IPv6 address) : il est "
                      "refusé."},
        ParameterCase{"proxy_password_with_a_nul", "ProxyPassword", std::string("Mdp\0", 4),
                      "La valeur de \"ProxyPassword\" contient un caractère nul : elle est refusée."}),
    caseName);

TEST_F(TransferFailure, ClientCertificatePathWithANulIsRefused)
{
    const std::string cert = (insurerPki() / "client.p12").string() + std::string("\0.pem", 5);
    Json::Value options;
    options["mutual"]["cert"] = cert;
    options["mutual"]["password"] = kClientP12Password;
    EXPECT_EQ(errorMessage(last(send(url({}, "mutual"), compact(options)))),
              "La valeur de \"mutual.cert\" contient un caractère nul : elle est refusée.");
    EXPECT_TRUE(received().empty());
}

// libcurl refuses one header line over 100 KiB, the client all of them over 256 KiB: the host reads that
// limit, not an empty answer.
struct HeaderCase {
    const char* name;
    const char* options;
    bool refused;
};

class AnswerHeaders : public TransferFailure, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(AnswerHeaders, PastTheirLimitAreRefused)
{
    const HostResult result = send(url(GetParam().options));
    if (!GetParam().refused) {
        EXPECT_EQ(result.json(1)["status"], "ok") << last(result);
        return;
    }
    EXPECT_EQ(errorMessage(last(result)), "Les en-têtes de la réponse du web service dépassent la taille admise (256 "
                                          "Kio en tout, 100 Kio par ligne) : elle est refusée.");
}

INSTANTIATE_TEST_SUITE_P(Headers, AnswerHeaders,
                         ::testing::Values(HeaderCase{"one_line_of_99_kib", "header_line=101000", false},
                                           HeaderCase{"one_line_over_100_kib", "header_line=103000", true},
                                           HeaderCase{"250_kib_in_all", "header_count=250", false},
                                           HeaderCase{"270_kib_in_all", "header_count=270", true}),
                         caseName);

// A status outside 2xx with a page that is no SOAP envelope is not the insurer's answer; a SOAP fault with
// 500 still is (send_soap_test), and so is a 2xx answer whatever its body.
struct ForeignCase {
    const char* name;
    const char* options;
    const char* message; // empty: answered
};

class ForeignAnswer : public TransferFailure, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignAnswer, IsRefusedNamingItsStatus)
{
    const HostResult result = send(url(GetParam().options));
    if (*GetParam().message == '\0') {
        EXPECT_EQ(result.json(1)["status"], "ok") << last(result);
        return;
    }
    EXPECT_EQ(errorMessage(last(result)), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ForeignAnswer,
    ::testing::Values(ForeignCase{"proxy_page_403", "status=403&body=html",
                                  "La réponse du web service est refusée : HTTP 403 Forbidden, sans enveloppe SOAP."},
                      ForeignCase{"redirect_302_gzip", "status=302&body=html&encoding=gzip",
                                  "La réponse du web service est refusée : HTTP 302 Found, sans enveloppe SOAP."},
                      ForeignCase{"soap_answer_with_503", "status=503&answer=hri/minimal", ""},
                      ForeignCase{"page_with_200", "status=200&body=html", ""}),
    caseName);

// Command 5 refuses the same answers, and an HRI answer whose gzip stream stops short.
class TeleserviceAnswer : public TransferFailure {
protected:
    TeleserviceAnswer() { session_.useCard(card_); }
    HostResult execute(const std::string& service, const std::string& options) const
    {
        const std::string input = readFile(sourceDir() / "tests/data/teleservice" / (service + ".json"));
        return session_.run({call(1, "", card_.card().pin()), call(kSetParameter, "URL", url(options)),
                             call(5, input)});
    }
    CardCopy card_;
};

// A strict HTTP/1.0 server takes the request: it has its length.
TEST_F(TeleserviceAnswer, PassesThroughAStrictHttp10Server)
{
    const std::string input = readFile(sourceDir() / "tests/data/teleservice/hri.json");
    const HostResult result = session_.run({call(1, "", card_.card().pin()),
                                            call(kSetParameter, "URL", url({}, "http10")), call(5, input)});
    EXPECT_TRUE(result.json(2).isMember("ContextesMA")) << last(result);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0]["server"], "http10");
}

TEST_F(TeleserviceAnswer, ForeignPageAndCutStreamAreRefused)
{
    EXPECT_EQ(errorMessage(last(execute("aat1", "status=401&body=html"))),
              "La réponse du web service est refusée : HTTP 401 Unauthorized, sans enveloppe SOAP.");
    EXPECT_EQ(errorMessage(last(execute("hri", "encoding=cut-gzip"))),
              "La réponse du web service est incomplète (flux gzip tronqué) : elle est refusée.");
    EXPECT_TRUE(execute("hri", "encoding=deflate").json(2).isMember("ContextesMA"));
}

// OpenSSL's configuration may allow what Debian's does not (an OpenSSL built with its own defaults): the
// plug-in's floor, TLS 1.2 and security level 2, holds all the same.
std::filesystem::path laxOpenSslConfig()
{
    static const TempDir folder("kavo-openssl");
    static const std::filesystem::path file = [] {
        writeFile(folder / "lax.cnf", "openssl_conf = lax\n[lax]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n"
                                      "[tls]\nMinProtocol = TLSv1\nCipherString = DEFAULT:@SECLEVEL=0\n");
        return folder / "lax.cnf";
    }();
    return file;
}

class TlsFloor : public TransferFailure, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(TlsFloor, HoldsUnderALaxOpenSslConfiguration)
{
    HostOptions lax;
    lax.env["OPENSSL_CONF"] = laxOpenSslConfig().string();
    const HostResult result = send(url({}, GetParam().server), "{}", {}, lax);
    EXPECT_EQ(errorMessage(last(result)), std::string(kEmptyAnswer) + " : " + GetParam().cause + ".");
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(send(url(), "{}", {}, lax).json(1)["status"], "ok") << "a sound server still passes";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TlsFloor,
    ::testing::Values(CauseCase{"rsa_1024", "", "weak_key",
                                "le certificat du serveur a une clé trop faible (RSA ou DH de moins de 2048 bits)", ""},
                      CauseCase{"sha1_signature", "", "sha1",
                                "le certificat du serveur est signé par un algorithme trop faible (SHA-1 ou moins)", ""},
                      CauseCase{"tls_1_1", "", "tls11", "la version de TLS du serveur est refusée (TLS 1.2 au moins)",
                                ""}),
    caseName);

} // namespace

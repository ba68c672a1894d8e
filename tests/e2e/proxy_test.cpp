// Proxies as practices have them, end to end through the host harness (tests/support/forward_proxy.h):
// squid offering NTLM and Basic (NTLM passed, on Linux too), tinyproxy with Basic and without any
// authentication; the proxy named by the host (parameters "Proxy", "ProxyUser", "ProxyPassword"), by the
// environment's variables, or refused with "DIRECT"; each refusal of a proxy named with its cause; the CA
// chain downloaded through the same proxy; and the credentials nowhere (the log, the answers, command 8).

#include "tests/support/case_names.h"
#include "tests/support/forward_proxy.h"
#include "tests/support/ports.h"
#include "tests/support/soap_exchange.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_support;
using testing_support::PrintTo;

bool logHolds(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class ThroughProxy : public SoapExchange {
protected:
    // The calls that name the proxy, with or without its credentials.
    static std::vector<std::string> namedProxy(const ForwardProxy& proxy, bool credentials)
    {
        std::vector<std::string> calls{call(kSetParameter, "Proxy", proxy.url())};
        if (credentials) {
            calls.push_back(call(kSetParameter, "ProxyUser", kProxyUser));
            calls.push_back(call(kSetParameter, "ProxyPassword", kProxyPassword));
        }
        return calls;
    }
};

struct ProxyCase {
    const char* name;
    ForwardProxy& (*proxy)();
    bool credentials;
    const char* scheme; // the scheme libcurl chose among those offered; empty: none asked
};

class NamedProxy : public ThroughProxy, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(NamedProxy, CarriesCommand15)
{
    const ForwardProxy& proxy = GetParam().proxy();
    const HostResult result = send(url(), "{}", namedProxy(proxy, GetParam().credentials));
    EXPECT_EQ(result.json(result.answers.size() - 1)["result"].asString(), insurerAnswer("hri/complete"))
        << last(result);
    EXPECT_EQ(received().size(), 1u);
    const auto lines = log();
    EXPECT_TRUE(logHolds(lines, std::string("INFO : Proxy : ") + proxy.url() + " (paramètre \"Proxy\"" +
                                    (GetParam().credentials ? ", identifiant fourni)" : ")")));
    if (*GetParam().scheme) {
        EXPECT_TRUE(logHolds(lines, std::string("Proxy auth using ") + GetParam().scheme + " with user '********'"));
    }
    EXPECT_TRUE(logHolds(lines, "CONNECT tunnel established, response 200")) << "through the proxy";
}



TEST_P(NamedProxy, CarriesCommand5)
{
    CardCopy card;
    session_.useCard(card);
    std::vector<std::string> calls = namedProxy(GetParam().proxy(), GetParam().credentials);
    calls.push_back(call(1, "", card.card().pin()));
    calls.push_back(call(kSetParameter, "URL", url()));
    calls.push_back(call(5, readFile(sourceDir() / "tests/data/teleservice/hri.json")));
    const HostResult result = session_.run(calls);
    EXPECT_TRUE(result.json(calls.size() - 1).isMember("ContextesMA")) << last(result);
    EXPECT_EQ(received().size(), 1u);
    if (*GetParam().scheme) {
        EXPECT_TRUE(logHolds(log(), std::string("Proxy auth using ") + GetParam().scheme));
    }
    EXPECT_TRUE(logHolds(log(), "CONNECT tunnel established, response 200"));
}

INSTANTIATE_TEST_SUITE_P(Proxies, NamedProxy,
                         ::testing::Values(ProxyCase{"squid_ntlm", squidProxy, true, "NTLM"},
                                           ProxyCase{"tinyproxy_basic", basicTinyproxy, true, "Basic"},
                                           ProxyCase{"tinyproxy_open", openTinyproxy, false, ""}),
                         caseName);

// The environment's variables as libcurl reads them; "DIRECT" and no_proxy send the request directly.
TEST_F(ThroughProxy, VariablesOfTheEnvironmentUnlessTheHostSaysDirect)
{
    HostOptions environment;
    environment.env["https_proxy"] = openTinyproxy().url();
    EXPECT_EQ(send(url(), "{}", {}, environment).json(1)["status"], "ok");
    EXPECT_TRUE(logHolds(log(), "INFO : Proxy : " + openTinyproxy().url() + " (variable https_proxy)"));
    const std::size_t tunnels = openTinyproxy().logLines("CONNECT").size();
    EXPECT_GE(tunnels, 1u);

    environment.env["https_proxy"] = "http://127.0.0.1:" + std::to_string(freePort());
    const HostResult direct = send(url(), "{}", {call(kSetParameter, "Proxy", "DIRECT")}, environment);
    EXPECT_EQ(direct.json(2)["status"], "ok") << last(direct);
    EXPECT_TRUE(logHolds(log(), "INFO : Proxy : aucun (paramètre \"Proxy\" : DIRECT)"));

    environment.env["https_proxy"] = openTinyproxy().url();
    environment.env["no_proxy"] = "127.0.0.1";
    EXPECT_EQ(send(url(), "{}", {}, environment).json(1)["status"], "ok");
    EXPECT_EQ(openTinyproxy().logLines("CONNECT").size(), tunnels) << "no_proxy: no tunnel";
    EXPECT_EQ(received().size(), 3u);
}

// Each refusal of a proxy is answered with its own cause.
struct RefusalCase {
    const char* name;
    ForwardProxy& (*proxy)(); // null: a port where no proxy listens
    const char* user;
    const char* password;
    const char* cause; // after "le proxy ADDRESS "
};

class RefusingProxy : public ThroughProxy, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusingProxy, IsNamedWithItsCause)
{
    const std::string address =
        GetParam().proxy ? GetParam().proxy().url() : "http://127.0.0.1:" + std::to_string(freePort());
    std::vector<std::string> calls{call(kSetParameter, "Proxy", address)};
    if (*GetParam().user) {
        calls.push_back(call(kSetParameter, "ProxyUser", GetParam().user));
        calls.push_back(call(kSetParameter, "ProxyPassword", GetParam().password));
    }
    const std::string cause = std::string(GetParam().proxy ? "le proxy " : "la connexion au proxy ") + address + " " +
                              GetParam().cause;
    EXPECT_EQ(errorMessage(last(send(url(), "{}", calls))), "La reponse du web service est vide : " + cause + ".");
    EXPECT_TRUE(logHolds(log(), "ERROR: Erreur curl: ") && logHolds(log(), cause));
    EXPECT_TRUE(received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusingProxy,
    ::testing::Values(RefusalCase{"credentials_missing", squidProxy, "", "",
                                  "demande une authentification (HTTP 407) : renseignez les paramètres \"ProxyUser\" "
                                  "et \"ProxyPassword\""},
                      // tinyproxy answers wrong credentials with 401, not 407.
                      RefusalCase{"wrong_password", basicTinyproxy, kProxyUser, "mauvais",
                                  "a refusé l'identifiant ou le mot de passe (HTTP 401)"},
                      RefusalCase{"nothing_listens", nullptr, "", "", "est refusée"}),
    caseName);

// The proxy's credentials go in and never come out: command 8 answers them as stars, the log likewise.
TEST_F(ThroughProxy, CredentialsShowNowhere)
{
    const std::string address = squidProxy().url();
    const std::string withUser = "http://" + std::string(kProxyUser) + ":" + kProxyPassword + "@" +
                                 address.substr(std::string("http://").size());
    const HostResult result = session_.run(
        {call(kSetParameter, "Proxy", withUser), call(8, "Proxy"), call(kSetParameter, "ProxyPassword", kProxyPassword),
         call(8, "ProxyPassword"), call(8, "ProxyUser"), call(kSetParameter, "URL", url()),
         call(kSendSoap, signedEnvelope(), "{}")});
    EXPECT_EQ(result.answer(1), "http://********@" + address.substr(std::string("http://").size()));
    EXPECT_EQ(result.answer(3), "********");
    EXPECT_EQ(result.answer(4), "");
    EXPECT_EQ(result.json(6)["status"], "ok") << last(result);
    const auto lines = log();
    EXPECT_TRUE(logHolds(lines, "INFO : Set parameter : ProxyPassword = ********"));
    EXPECT_TRUE(logHolds(lines, "INFO : Proxy : " + address + " (paramètre \"Proxy\", identifiant fourni)"));
    EXPECT_TRUE(logHolds(lines, "Proxy-Authorization: ********"));
    // Every log and answer is searched for the credentials when the session ends (tests/support/credentials.h).
}

// The CA chain is downloaded at start-up through the proxy the requests take (here the environment's).
TEST_F(ThroughProxy, CaChainIsDownloadedThroughTheSameProxy)
{
    const InsurerBundle bundle(InsurerBundle::Chain::none, true);
    session_.usePlugin(bundle.pluginPath());
    HostOptions environment;
    environment.env["http_proxy"] = openTinyproxy().url();
    environment.env["KAVO_PKI_URL"] = insurer().pkiUrl("valid", marker_);
    const HostResult result = send(url(), "{}", {}, environment);
    EXPECT_EQ(result.json(1)["status"], "ok") << last(result);
    EXPECT_TRUE(logHolds(log(), "INFO :     Proxy : " + openTinyproxy().url() + " (variable http_proxy)"));
    EXPECT_EQ(openTinyproxy().logLines(marker_).size(), 2u) << "both chains, through the proxy";
    EXPECT_TRUE(std::filesystem::exists(bundle.resources() / "cacert.crt"));
}

} // namespace

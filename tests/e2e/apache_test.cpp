// HTTPS through Apache httpd (mod_ssl, mod_http2) in front of the local insurer (tests/support/apache.h):
// commands 15 and 5 over HTTP/2 on TLS 1.2 and 1.3; a client certificate asked for one location only, which
// Apache refuses on HTTP/2 (HTTP_1_1_REQUIRED): libcurl posts the request again on HTTP/1.1, and the
// insurer must receive it whole; and the server's own answers that are not the insurer's (redirections, a
// 401) refused, naming their status.

#include "tests/support/apache.h"
#include "tests/support/case_names.h"
#include "tests/support/soap_exchange.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>


namespace {

using namespace testing_support;
using testing_support::PrintTo;

class BehindApache : public SoapExchange {
protected:
    std::string apacheUrl(const std::string& server, const std::string& path = "/lps") const
    {
        return insurerBehindApache().origin(server) + path + "?tag=" + marker_;
    }
    std::string clientCertificate() const
    {
        Json::Value options;
        options["mutual"]["cert"] = (insurerPki() / "client.p12").string();
        options["mutual"]["password"] = kClientP12Password;
        return compact(options);
    }
    // Apache's log of this test's requests: "PROTOCOL TLS METHOD URI STATUS".
    std::vector<std::string> apacheLog() const { return insurerBehindApache().requests(marker_); }
};

struct TlsCase {
    const char* name;
    const char* server;
    const char* protocol; // as Apache logs it
};

class ApacheTls : public BehindApache, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(ApacheTls, CarriesCommand15OverHttp2)
{
    const HostResult result = send(apacheUrl(GetParam().server));
    EXPECT_EQ(result.json(1)["result"].asString(), insurerAnswer("hri/complete")) << last(result);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0]["body"].asString(), signedEnvelope());
    const auto requests = apacheLog();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with(std::string("HTTP/2.0 ") + GetParam().protocol + " POST /lps?"))
        << requests[0];
}

// The request refused on HTTP/2 is posted again on HTTP/1.1, where Apache asks for the certificate
// (renegotiation on TLS 1.2, post-handshake authentication on TLS 1.3): the same bytes both times.
TEST_P(ApacheTls, ClientCertificateOfOneLocationPostsTheWholeRequestAgainOnHttp11)
{
    const HostResult result = send(apacheUrl(GetParam().server, "/mutual/lps"), clientCertificate());
    EXPECT_EQ(result.json(1)["result"].asString(), insurerAnswer("hri/complete")) << last(result);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0]["body"].asString(), signedEnvelope()) << "the whole request, not an empty one";
    // Apache logs each request as it ends: the refused one may come second.
    const auto requests = apacheLog();
    ASSERT_EQ(requests.size(), 2u) << ::testing::PrintToString(requests);
    const auto counted = [&](const std::string& start, const std::string& end) {
        return std::count_if(requests.begin(), requests.end(),
                             [&](const std::string& r) { return r.starts_with(start) && r.ends_with(end); });
    };
    EXPECT_EQ(counted("HTTP/2.0 ", ""), 1) << ::testing::PrintToString(requests);
    EXPECT_EQ(counted(std::string("HTTP/1.1 ") + GetParam().protocol + " POST /mutual/lps?", " 200"), 1)
        << ::testing::PrintToString(requests);
}

// Apache closes the connection when the certificate it asked for that location does not come.
TEST_P(ApacheTls, ClientCertificateMissingForTheLocationIsRefused)
{
    EXPECT_EQ(errorMessage(last(send(apacheUrl(GetParam().server, "/mutual/lps")))),
              "La reponse du web service est vide : le serveur demande un certificat client et aucun n'a été fourni "
              "(option \"mutual\").");
    EXPECT_TRUE(received().empty());
}

TEST_P(ApacheTls, CarriesCommand5)
{
    CardCopy card;
    session_.useCard(card);
    const std::string input = readFile(sourceDir() / "tests/data/teleservice/hri.json");
    const HostResult result = session_.run(
        {call(1, "", card.card().pin()), call(kSetParameter, "URL", apacheUrl(GetParam().server)), call(5, input)});
    EXPECT_TRUE(result.json(2).isMember("ContextesMA")) << last(result);
    EXPECT_EQ(received().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ApacheTls,
                         ::testing::Values(TlsCase{"tls12", "tls12", "TLSv1.2"}, TlsCase{"tls13", "tls13", "TLSv1.3"}),
                         caseName);

// Apache's own pages in place of the insurer's answer: refused, with the status and its reason phrase, and
// where a redirection points.
struct PageCase {
    const char* name;
    const char* path;
    const char* status;
    bool redirection;
};

class ApachePage : public BehindApache, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ApachePage, IsRefusedNamingItsStatus)
{
    const std::string origin = insurerBehindApache().origin("http11");
    const std::string where =
        GetParam().redirection ? ", redirection vers " + origin + "/ailleurs?tag=" + marker_ : "";
    EXPECT_EQ(errorMessage(last(send(apacheUrl("http11", GetParam().path)))),
              std::string("La réponse du web service est refusée : HTTP ") + GetParam().status + where +
                  ", sans enveloppe SOAP.");
    EXPECT_TRUE(received().empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, ApachePage,
                         ::testing::Values(PageCase{"moved_permanently", "/moved", "301 Moved Permanently", true},
                                           PageCase{"found", "/elsewhere", "302 Found", true},
                                           PageCase{"authentication", "/private", "401 Unauthorized", false}),
                         caseName);

TEST_F(BehindApache, TemporaryRedirectToTheInsurerIsNotFollowed)
{
    const std::string origin = insurerBehindApache().origin("http11");
    EXPECT_EQ(errorMessage(last(send(apacheUrl("http11", "/again")))),
              "La réponse du web service est refusée : HTTP 307 Temporary Redirect, redirection vers " + origin +
                  "/lps?tag=" + marker_ + ", sans enveloppe SOAP.");
    EXPECT_TRUE(received().empty()) << "a signed request goes only where the host sent it";
}

} // namespace

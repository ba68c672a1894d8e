// HTTPS against a production server: nginx (tests/support/nginx.h) in front of the local insurer, with
// TLS 1.2 or 1.3, mutual TLS, keep-alive and its own gzipped, chunked answers. Commands 15 and 5 pass
// through it, and the plug-in keeps one connection for many requests.

#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/nginx.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace testing_support;

constexpr int kSetCode = 1;
constexpr int kExecuteTeleservice = 5;
constexpr int kSetParameter = 9;
constexpr int kSendSoap = 15;

std::string answerFile(const std::string& name)
{
    return readFile(sourceDir() / "sim" / "insurer" / "answers" / (name + ".xml"));
}

const InsurerBundle& bundle()
{
    static const InsurerBundle copy;
    return copy;
}

bool logged(const std::vector<std::string>& log, const std::string& start)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
}

class BehindNginx : public ::testing::Test {
protected:
    BehindNginx() { session_.usePlugin(bundle().pluginPath()); }

    std::string url(const std::string& server = "tls13") const
    {
        return insurerBehindNginx().lpsUrl("tag=" + marker_, server);
    }
    HostResult send(const std::string& server, const std::string& options = "{}") const
    {
        return session_.run({call(kSetParameter, "URL", url(server)), call(kSendSoap, signedEnvelope(), options)});
    }

    HostSession session_;
    std::string marker_ = uniqueMarker();
};

struct ProtocolCase {
    const char* server;
    const char* protocol; // as libcurl names it
};

class TlsVersion : public BehindNginx, public ::testing::WithParamInterface<ProtocolCase> {};

// nginx gzips the insurer's answer on the way, and sends it chunked: the host gets it inflated.
TEST_P(TlsVersion, CarriesCommand15AndItsGzippedChunkedAnswer)
{
    const HostResult result = send(GetParam().server);
    EXPECT_EQ(result.json(1)["status"], "ok");
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete"));
    const auto log = session_.log();
    EXPECT_TRUE(logged(log, std::string("DEBUG: (CURL INFO) SSL connection using ") + GetParam().protocol));
    EXPECT_TRUE(logged(log, "INFO : Terminé. HTTP statut: 200"));
    const std::string text = session_.profile().log();
    EXPECT_NE(text.find("Content-Encoding: gzip"), std::string::npos);
    EXPECT_NE(text.find("Transfer-Encoding: chunked"), std::string::npos);
    EXPECT_EQ(cardInsurer().received(marker_).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, TlsVersion,
                         ::testing::Values(ProtocolCase{"tls12", "TLSv1.2"}, ProtocolCase{"tls13", "TLSv1.3"}),
                         [](const auto& info) { return std::string(info.param.server); });

TEST_F(BehindNginx, MutualTlsWithTheClientCertificate)
{
    const std::string options = R"({"mutual": {"cert": ")" + (insurerPki() / "client.p12").string() +
                                R"(", "password": ")" + kClientP12Password + R"("}})";
    const HostResult result = send("mutual", options);
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete"));
    EXPECT_EQ(cardInsurer().received(marker_).size(), 1u);
}

// nginx answers a request without a certificate itself, with its own error page: nothing reaches the
// insurer, and the host gets a refusal naming the status, not the page as the insurer's answer.
TEST_F(BehindNginx, MutualTlsWithoutACertificateIsNginxsRefusal)
{
    const HostResult result = send("mutual");
    EXPECT_EQ(result.answer(1), errorText("La réponse du web service est refusée : HTTP 400 Bad Request, sans "
                                          "enveloppe SOAP."));
    EXPECT_TRUE(logged(session_.log(), "INFO : Terminé. HTTP statut: 400"));
    EXPECT_NE(session_.profile().log().find("No required SSL certificate was sent"), std::string::npos)
        << "the page is in the log";
    EXPECT_TRUE(cardInsurer().received(marker_).empty());
}

class TeleserviceBehindNginx : public BehindNginx {
protected:
    TeleserviceBehindNginx() { session_.useCard(card_); }
    CardCopy card_;
};

// Command 5: the request signed by the card, posted through nginx, the HRI answer converted; twenty in one
// process on one kept-alive connection.
TEST_F(TeleserviceBehindNginx, TwentyCommandsFiveShareOneConnection)
{
    const std::string input = readFile(sourceDir() / "tests/data/teleservice/hri.json");
    std::vector<std::string> lines{call(kSetCode, "", card_.card().pin()), call(kSetParameter, "URL", url())};
    for (int i = 0; i < 20; ++i)
        lines.push_back(call(kExecuteTeleservice, input));
    const HostResult result = session_.run(lines);
    for (std::size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(result.json(i).isMember("ContextesMA")) << result.answer(i).value_or("");
    const auto connections = insurerBehindNginx().connections(marker_);
    EXPECT_EQ(connections.size(), 20u);
    EXPECT_EQ(std::set<std::string>(connections.begin(), connections.end()).size(), 1u) << "one TCP connection";
}

} // namespace

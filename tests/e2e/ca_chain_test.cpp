// The CA chain at start-up and before a request, through the host harness: the local insurer's
// publication server (sim/insurer) serves the chains, the plug-in's copy holds what was installed before.

#include "tests/support/case_names.h"
#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/interactive_host.h"
#include "tests/support/process.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>

namespace {

using namespace testing_support;

constexpr const char* kCheck = "INFO : Vérification des certificats CA IGC";
constexpr const char* kNoAnchor = "Mise à jour des certificats CA IGC impossible : aucune autorité racine de confiance "
                                  "(cacert_roots.pem) pour vérifier les certificats téléchargés.";
constexpr const char* kNothingVerified =
    "Mise à jour des certificats CA IGC impossible : aucun fichier téléchargé n'a pu être chargé et vérifié.";
constexpr const char* kNoAuthority = "Mise à jour des certificats CA IGC impossible : les fichiers téléchargés ne "
                                     "contiennent aucune autorité de certification.";

std::string pki(const std::string& name) { return readFile(insurerPki() / name); }

class CaChain : public ::testing::Test {
protected:
    // A plug-in copy with the chain and roots given, its publication server on `scenario`.
    void prepare(InsurerBundle::Chain chain, bool roots, const std::string& scenario)
    {
        bundle_.emplace(chain, roots);
        session_.usePlugin(bundle_->pluginPath());
        session_.setEnv("KAVO_PKI_URL", cardInsurer().pkiUrl(scenario, marker_));
    }
    std::string file(const char* name) const
    {
        const auto path = bundle_->resources() / name;
        return std::filesystem::exists(path) ? readFile(path) : "(none)";
    }
    std::size_t downloads() const { return cardInsurer().received(marker_).size(); }
    // The log from the check of the chain to the line before MICA's start-up.
    std::vector<std::string> updateLog() const
    {
        const auto messages = session_.log();
        const auto from = std::find(messages.begin(), messages.end(), kCheck);
        const auto to = std::find(from, messages.end(), "INFO : Initialisation de Mica.");
        return {from, to};
    }

    HostSession session_;
    std::optional<InsurerBundle> bundle_;
    std::string marker_ = uniqueMarker();
};

TEST_F(CaChain, CurrentChainIsUsedAsItIs)
{
    prepare(InsurerBundle::Chain::current, true, "valid");
    session_.run({call(0)});
    EXPECT_EQ(downloads(), 0u);
    const auto lines = updateLog();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "INFO : CURL : CURLOPT_CAINFO = " + (bundle_->resources() / "cacert.crt").string() +
                            "(CAInfo.string().c_str()), res=No error");
    // The chain alone is trusted, not the system's folder of CAs.
    EXPECT_EQ(lines[2], "INFO : CURL : CURLOPT_CAPATH = 0x0(nullptr), res=No error");
    EXPECT_EQ(lines[3], "INFO :     => OK.");
}

TEST_F(CaChain, MissingCertificateFileIsWrittenAgainAfterABackup)
{
    prepare(InsurerBundle::Chain::current, true, "valid");
    std::filesystem::remove(bundle_->resources() / "cacert.crt");
    session_.run({call(0)});
    EXPECT_EQ(downloads(), 2u);
    const auto lines = updateLog();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "INFO : Les certificats ne sont pas présent sur la machine.");
    EXPECT_EQ(lines.back(), "INFO :     => OK.");
    EXPECT_EQ(file("cacert_old.p7b"), pki("chain.p7b"));
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
}

TEST_F(CaChain, BodyThatIsNoBundleCountsForNothing)
{
    prepare(InsurerBundle::Chain::none, true, "oneerror");
    session_.run({call(0)});
    const auto lines = updateLog();
    EXPECT_EQ(count(lines, "WARN :     Impossible de charger le fichier. Continue..."), 1u);
    EXPECT_EQ(count(lines, "INFO :     Total fichier(s) chargé(s): 1"), 1u);
    EXPECT_EQ(file("cacert.crt"), pki("root.pem") + pki("intermediate.pem"));
}

struct RefusedCase {
    const char* name;
    InsurerBundle::Chain chain;
    bool roots;
    const char* scenario;
    const char* message;
    std::size_t downloads;
};

class RefusedChain : public CaChain, public ::testing::WithParamInterface<RefusedCase> {};

// The host's answer while a failed publication holds: French, what failed and when the next try comes.
std::regex pendingAnswer(const std::string& message)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    const std::string text = errorText("Certificats CA IGC non mis à jour : l'essai de HH a échoué (" + message +
                                       ") ; prochain essai à HH (dans SS s).");
    std::string pattern = std::regex_replace(text, special, R"(\$&)");
    pattern = std::regex_replace(pattern, std::regex("HH"), "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    return std::regex(std::regex_replace(pattern, std::regex("SS"), "[1-3]?[0-9]?[0-9]"));
}

// Start-up goes on without the client's handle; command 15 sets it up again and fails with the reason:
// a publication that failed or was refused is not asked again within the pause, and the host is told so.
// The files stay as they were.
TEST_P(RefusedChain, LeavesTheFilesAndFailsTheRequest)
{
    prepare(GetParam().chain, GetParam().roots, GetParam().scenario);
    const std::string bundleBefore = file("cacert.p7b");
    const std::string certificatesBefore = file("cacert.crt");
    const HostResult result =
        session_.run({call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)), call(15, signedEnvelope(), "{}")});
    if (GetParam().downloads > 0)
        EXPECT_TRUE(std::regex_match(result.answer(1).value_or(""), pendingAnswer(GetParam().message)))
            << result.answer(1).value_or("");
    else
        EXPECT_EQ(result.answer(1), errorText(GetParam().message)) << "no publication was asked: nothing to wait for";
    const auto messages = session_.log();
    EXPECT_EQ(count(messages, std::string("ERROR: Initialisation de CURL impossible : ") + GetParam().message), 1u);
    EXPECT_EQ(count(messages, "INFO : Initialisation instance curl"), 2u);
    EXPECT_EQ(count(messages, "INFO : Envoi du SOAP"), 0u);
    EXPECT_EQ(downloads(), GetParam().downloads);
    EXPECT_EQ(file("cacert.p7b"), bundleBefore);
    EXPECT_EQ(file("cacert.crt"), certificatesBefore);
    EXPECT_EQ(file("cacert_old.p7b"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChain,
    ::testing::Values(
        RefusedCase{"unknown_root", InsurerBundle::Chain::expired, true, "unknownroot", kNothingVerified, 2},
        RefusedCase{"expired_publication", InsurerBundle::Chain::expired, true, "expired", kNothingVerified, 2},
        RefusedCase{"error_pages", InsurerBundle::Chain::expired, true, "errorpage", kNothingVerified, 2},
        RefusedCase{"server_certificate_alone", InsurerBundle::Chain::expired, true, "serveralone", kNoAuthority, 2},
        RefusedCase{"no_certificate", InsurerBundle::Chain::expired, true, "nocertificate", kNoAuthority, 2},
        RefusedCase{"no_anchor", InsurerBundle::Chain::none, false, "valid", kNoAnchor, 0}),
    caseName);

TEST_F(CaChain, ChainUnderAnUnknownRootIsLeftOutBesideAGoodOne)
{
    prepare(InsurerBundle::Chain::none, true, "oneunknown");
    session_.run({call(0)});
    const auto lines = updateLog();
    EXPECT_EQ(count(lines, "WARN :     Certificat non vérifié (C=FR+O=Autre PKI+CN=Racine Inconnue: self-signed "
                           "certificate). Continue..."),
              1u);
    EXPECT_EQ(file("cacert.crt"), pki("root.pem") + pki("intermediate.pem"));
}

// The chain downloaded at start-up is the one that verifies the insurer's certificate.
TEST_F(CaChain, DownloadedChainServesTheRequest)
{
    prepare(InsurerBundle::Chain::none, true, "valid");
    const HostResult result =
        session_.run({call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)), call(15, signedEnvelope(), "{}")});
    EXPECT_EQ(result.json(1)["status"], "ok") << result.answer(1).value_or("");
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
}

// With the publication server out of reach and no chain installed, the plug-in still starts: the
// parameters and the card readers work, and only the requests fail, with the download's error.
TEST_F(CaChain, UnreachableServerAtStartUpFailsOnlyTheRequests)
{
    prepare(InsurerBundle::Chain::none, true, "valid");
    session_.setEnv("KAVO_PKI_URL", "http://127.0.0.1:9");
    const HostResult result =
        session_.run({call(9, "Timeout", "5"), call(8, "Timeout"), call(12), call(15, signedEnvelope(), "{}")});
    EXPECT_EQ(result.answer(1), "5");
    EXPECT_TRUE(result.json(2).isArray());
    EXPECT_TRUE(std::regex_match(result.answer(3).value_or(""),
                                 pendingAnswer("update_certificates : curl error : Couldn't connect to server (la connexion au serveur "
                                               "127.0.0.1 est refusée)")))
        << result.answer(3).value_or("");
    const auto messages = session_.log();
    EXPECT_EQ(count(messages, "ERROR: Initialisation de CURL impossible : update_certificates : curl error : "
                              "Couldn't connect to server (la connexion au serveur 127.0.0.1 est refusée)"),
              1u);
    EXPECT_EQ(count(messages, "INFO : Initialisation de la cryptolib."), 1u);
    EXPECT_EQ(file("cacert.crt"), "(none)");
}

// A publication server that accepts and then says nothing costs the start-up one short wait, and the
// requests after it none: within the next minutes they fail at once, saying so.
TEST_F(CaChain, SilentServerIsWaitedOnOnceAndBriefly)
{
    prepare(InsurerBundle::Chain::none, true, "silent");
    const auto started = std::chrono::steady_clock::now();
    const HostResult result = session_.run({call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)),
                                            call(15, signedEnvelope(), "{}"), call(15, signedEnvelope(), "{}")});
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const auto failure = pendingAnswer("update_certificates : curl error : Timeout was reached (le délai de 10 s est dépassé)");
    EXPECT_TRUE(std::regex_match(result.answer(1).value_or(""), failure)) << result.answer(1).value_or("");
    EXPECT_TRUE(std::regex_match(result.answer(2).value_or(""), failure)) << result.answer(2).value_or("");
    EXPECT_EQ(downloads(), 1u);
    EXPECT_LT(elapsed, std::chrono::seconds(40)) << "the start-up's 10 s, and nothing for the requests";
    const auto messages = session_.log();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& line) {
                                return line.starts_with(
                                    "WARN : Téléchargement des certificats remis à plus tard après un échec");
                            }),
              2);
    EXPECT_EQ(file("cacert.crt"), "(none)");
}

// A body past 1 MiB is refused as it comes, whether its length is announced or it never ends.
class OversizedPublication : public CaChain, public ::testing::WithParamInterface<const char*> {};

TEST_P(OversizedPublication, IsRefused)
{
    prepare(InsurerBundle::Chain::none, true, GetParam());
    const HostResult result =
        session_.run({call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)), call(15, signedEnvelope(), "{}")});
    EXPECT_TRUE(
        std::regex_match(result.answer(1).value_or(""),
                         pendingAnswer("update_certificates : curl error : Fichier trop volumineux (plus de 1 Mio)")))
        << result.answer(1).value_or("");
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(file("cacert.p7b"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Bodies, OversizedPublication, ::testing::Values("oversized", "endless"), caseName);

// What goes into the CA file are the authorities, each once, however often the server repeats them and
// whatever else it adds.
struct InstalledCase {
    const char* scenario;
    std::vector<const char*> certificates; // of the test PKI, as cacert.crt must hold them
};

class InstalledAuthorities : public CaChain, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(InstalledAuthorities, AreEachOnce)
{
    prepare(InsurerBundle::Chain::none, true, GetParam().scenario);
    session_.run({call(0)});
    std::string expected;
    for (const char* name : GetParam().certificates)
        expected += pki(name);
    EXPECT_EQ(file("cacert.crt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Publications, InstalledAuthorities,
                         ::testing::Values(InstalledCase{"duplicated",
                                                         {"root.pem", "intermediate.pem", "test-root.pem",
                                                          "test-intermediate.pem"}},
                                           InstalledCase{"withleaf", {"root.pem", "intermediate.pem"}}),
                         [](const auto& info) { return std::string(info.param.scenario); });

// A chain an earlier version installed from a publication without an authority (a bundle without any
// certificate) is renewed at the next start-up, instead of failing every request for good.
TEST_F(CaChain, ChainWithoutAnAuthorityIsRenewedAtStartUp)
{
    prepare(InsurerBundle::Chain::none, true, "valid");
    const ProcessResult empty = runProcess({"openssl", "crl2pkcs7", "-nocrl"});
    ASSERT_EQ(empty.exitCode, 0) << empty.err;
    writeFile(bundle_->resources() / "cacert.p7b", empty.out);
    writeFile(bundle_->resources() / "cacert.crt", "");
    session_.run({call(0)});
    EXPECT_EQ(count(updateLog(), "WARN : La chaîne installée ne contient aucune autorité de certification."), 1u);
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
    EXPECT_EQ(file("cacert_old.p7b"), empty.out);
}

// A named pipe in place of a file of the chain (left by a tool, or put there on purpose) would hold the
// start-up for ever where it is opened: it is no chain, and the chain is installed again in its place.
class ChainFileIsAPipe : public CaChain, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChainFileIsAPipe, IsReplacedWithoutHoldingTheStartUp)
{
    prepare(InsurerBundle::Chain::current, true, "valid");
    const auto path = bundle_->resources() / GetParam();
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    InteractiveHost host(session_.options());
    const auto parameter = host.call(call(9, "URL", cardInsurer().lpsUrl()));
    ASSERT_TRUE(parameter) << "the start-up did not end: " << host.errors();
    const auto sent = host.call(call(15, signedEnvelope(), "{}"));
    ASSERT_TRUE(sent) << host.errors();
    EXPECT_NE(sent->find("\\\"status\\\" : \\\"ok\\\""), std::string::npos) << *sent;
    EXPECT_EQ(host.finish(), 0) << host.errors();
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
    EXPECT_EQ(downloads(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Files, ChainFileIsAPipe, ::testing::Values("cacert.p7b", "cacert.crt"), [](const auto& info) {
    return std::string(info.param[7] == 'p' ? "bundle" : "certificates");
});

// The pause after a failed publication holds for its address: a host that points the plug-in at another
// publication address (a mirror) gets it asked at once, without waiting for the pause to end.
TEST_F(CaChain, ChangedPublicationAddressIsTriedAtOnce)
{
    prepare(InsurerBundle::Chain::none, true, "errorpage");
    InteractiveHost host(session_.options());
    ASSERT_TRUE(host.call(call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)))) << host.errors();
    const auto refused = host.call(call(15, signedEnvelope(), "{}"));
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("prochain essai"), std::string::npos) << *refused;
    EXPECT_EQ(downloads(), 2u) << "at start-up only";

    const std::string mirror = uniqueMarker();
    host.send(R"({"setenv": ["KAVO_PKI_URL", ")" + cardInsurer().pkiUrl("valid", mirror) + R"("]})");
    const auto sent = host.call(call(15, signedEnvelope(), "{}"));
    ASSERT_TRUE(sent) << host.errors();
    EXPECT_NE(sent->find("\\\"status\\\" : \\\"ok\\\""), std::string::npos) << *sent;
    EXPECT_EQ(host.finish(), 0) << host.errors();
    EXPECT_EQ(cardInsurer().received(mirror).size(), 2u);
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
}

} // namespace

// The CA chain at start-up and before a request, through the host harness: the local insurer's
// publication server (sim/insurer) serves the chains, the plug-in's copy holds what was installed before.

#include "tests/support/case_names.h"
#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace testing_support;

constexpr const char* kCheck = "INFO : Vérification des certificats CA IGC";
constexpr const char* kNoAnchor = "Mise à jour des certificats CA IGC impossible : aucune autorité racine de confiance "
                                  "(cacert_roots.pem) pour vérifier les certificats téléchargés.";
constexpr const char* kNothingVerified =
    "Mise à jour des certificats CA IGC impossible : aucun fichier téléchargé n'a pu être chargé et vérifié.";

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

// Start-up goes on without the client's handle; command 15 sets it up again and fails with the reason.
// The files stay as they were.
TEST_P(RefusedChain, LeavesTheFilesAndFailsTheRequest)
{
    prepare(GetParam().chain, GetParam().roots, GetParam().scenario);
    const std::string bundleBefore = file("cacert.p7b");
    const std::string certificatesBefore = file("cacert.crt");
    const HostResult result =
        session_.run({call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)), call(15, signedEnvelope(), "{}")});
    EXPECT_EQ(result.answer(1), errorText(GetParam().message));
    const auto messages = session_.log();
    EXPECT_EQ(count(messages, std::string("ERROR: Initialisation de CURL impossible : ") + GetParam().message), 1u);
    EXPECT_EQ(count(messages, "INFO : Initialisation instance curl"), 2u);
    EXPECT_EQ(count(messages, "INFO : Envoi du SOAP"), 0u);
    EXPECT_EQ(downloads(), 2 * GetParam().downloads);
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
    EXPECT_EQ(result.answer(3), errorText("update_certificates : curl error : Couldn't connect to server (la connexion "
                                          "au serveur 127.0.0.1 est refusée)"));
    const auto messages = session_.log();
    EXPECT_EQ(count(messages, "ERROR: Initialisation de CURL impossible : update_certificates : curl error : "
                              "Couldn't connect to server (la connexion au serveur 127.0.0.1 est refusée)"),
              1u);
    EXPECT_EQ(count(messages, "INFO : Initialisation de la cryptolib."), 1u);
    EXPECT_EQ(file("cacert.crt"), "(none)");
}


// A publication server that accepts and then says nothing costs the start-up one short wait, and the
// requests after it none: within the next minutes they fail at once with the same error.
TEST_F(CaChain, SilentServerIsWaitedOnOnceAndBriefly)
{
    prepare(InsurerBundle::Chain::none, true, "silent");
    const auto started = std::chrono::steady_clock::now();
    const HostResult result =
        session_.run({call(9, "URL", cardInsurer().lpsUrl("tag=" + marker_)), call(15, signedEnvelope(), "{}"),
                      call(15, signedEnvelope(), "{}")});
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const std::string failure =
        errorText("update_certificates : curl error : Timeout was reached (le délai de 10 s est dépassé)");
    EXPECT_EQ(result.answer(1), failure);
    EXPECT_EQ(result.answer(2), failure);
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
    EXPECT_EQ(result.answer(1), errorText("update_certificates : curl error : Fichier trop volumineux (plus de 1 Mio)"));
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(file("cacert.p7b"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Bodies, OversizedPublication, ::testing::Values("oversized", "endless"),
                         caseName);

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

INSTANTIATE_TEST_SUITE_P(
    Publications, InstalledAuthorities,
    ::testing::Values(
        InstalledCase{"duplicated", {"root.pem", "intermediate.pem", "test-root.pem", "test-intermediate.pem"}},
        InstalledCase{"withleaf", {"root.pem", "intermediate.pem"}}),
    [](const auto& info) { return std::string(info.param.scenario); });

} // namespace

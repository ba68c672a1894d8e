// The CA chain of the health PKI: its files, whether the installed chain is current, the trust anchors a
// download is checked against, the merge and conversion, and the whole update over a double of the HTTP
// transport. The chains are those of the local insurer's test PKI (sim/insurer/make-test-pki).

#include "certificates/ca_chain_bundle.h"
#include "certificates/ca_chain_files.h"
#include "certificates/ca_chain_update.h"
#include "core/process.h"
#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/insurer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace testing_support;
using certificates::BodyOutcome;

// Reads a file of the insurer test PKI folder by name.
std::string pki(const std::string& name) { return readFile(insurerPki() / name); }

// Current wall-clock time as time_t, the form bundleIsCurrent and mergeBundles take.
std::time_t now() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

std::time_t at(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    // sys_days counts days from the UTC epoch, so the result is midnight UTC at the start of the
    // given day.
    return system_clock::to_time_t(sys_days{std::chrono::year{year} / month / day});
}

sslpp::Pkcs7 bundle(const std::string& pem)
{
    auto read = sslpp::Pkcs7::fromPem(pem);
    // Throws rather than returning an empty bundle, so unreadable data fails a test loudly instead
    // of comparing as empty.
    if (!read)
        throw std::runtime_error("not a PKCS#7 bundle");
    return std::move(*read);
}

// The subjects' common names of a bundle's certificates, in order.
std::vector<std::string> names(const std::string& bundlePem)
{
    std::vector<std::string> names;
    for (const sslpp::Certificate& certificate : bundle(bundlePem).certificates())
        names.push_back(certificate.subjectName().textByNid(NID_commonName).value_or("?"));
    return names;
}

const std::vector<std::string> kProduction = {"Kavo Test Racine", "Kavo Test AC Serveurs"};
const std::vector<std::string> kTest = {"Kavo Test Racine TEST", "Kavo Test AC Serveurs TEST"};
// Production chain then test chain, in the order the bodies are downloaded and merged.
const std::vector<std::string> kBoth = {"Kavo Test Racine", "Kavo Test AC Serveurs", "Kavo Test Racine TEST",
                                        "Kavo Test AC Serveurs TEST"};

// A bundle of PEM certificate files, made by openssl.
std::string bundleOf(const std::vector<std::filesystem::path>& files)
{
    // openssl crl2pkcs7 -nocrl makes a PKCS#7 bundle of certificates only, each file given by its
    // own -certfile; with no files it makes an empty bundle, which later tests use.
    std::vector<std::string> command{"openssl", "crl2pkcs7", "-nocrl"};
    for (const auto& file : files) {
        command.push_back("-certfile");
        command.push_back(file.string());
    }
    const ProcessResult made = runProcess(command);
    // openssl's stderr becomes the exception text, so a failed bundle shows why.
    if (made.exitCode != 0)
        throw std::runtime_error(made.err);
    return made.out;
}

struct FilesCase {
    const char* name;
    const char* caPath;
    const char* bundle;
    const char* certificates;
    const char* backup;
};

class CaChainFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(CaChainFiles, DerivedFromTheCaPath)
{
    const auto files = certificates::caChainFiles(GetParam().caPath);
    EXPECT_EQ(files.bundle, GetParam().bundle);
    EXPECT_EQ(files.certificates, GetParam().certificates);
    EXPECT_EQ(files.backup, GetParam().backup);
    // The roots file is always cacert_roots.pem, in the folder of the bundle.
    EXPECT_EQ(files.roots, std::filesystem::path(GetParam().bundle).parent_path() / "cacert_roots.pem");
}

// Only a lower-case .crt path maps to a .p7b bundle beside it. Any other path is itself the
// bundle, with a .crt next to it. The backup is always the stem plus _old.p7b, so /r/ca.CRT gives
// /r/ca.crt and /r/ca_old.p7b.
INSTANTIATE_TEST_SUITE_P(
    Paths, CaChainFiles,
    ::testing::Values(FilesCase{"default", "/r/cacert.crt", "/r/cacert.p7b", "/r/cacert.crt", "/r/cacert_old.p7b"},
                      FilesCase{"other_extension", "/r/chaine.pem", "/r/chaine.pem", "/r/chaine.crt",
                                "/r/chaine_old.p7b"},
                      FilesCase{"no_extension", "/r/ca", "/r/ca", "/r/ca.crt", "/r/ca_old.p7b"},
                      FilesCase{"extension_in_capitals", "/r/ca.CRT", "/r/ca.CRT", "/r/ca.crt", "/r/ca_old.p7b"}),
    caseName);

TEST(CaChainBundle, CurrentWhenEveryCertificateIsWithinItsDates)
{
    // Current means every certificate of the bundle is within its dates at the given time; one
    // that is not yet valid or already expired makes the whole bundle not current.
    EXPECT_TRUE(certificates::bundleIsCurrent(bundle(pki("chain.p7b")), now()));
    EXPECT_FALSE(certificates::bundleIsCurrent(bundle(pki("chain.p7b")), at(2020, 1, 1))) << "not yet valid";
    EXPECT_FALSE(certificates::bundleIsCurrent(bundle(pki("expired.p7b")), now())) << "one expired";
}

// From 2050 on, certificate times are GeneralizedTime ("20500630235959Z"): they compare as times, not as
// texts against the current UTCTime ("26...").
TEST(CaChainBundle, ValidityBeyond2049IsReadAsATime)
{
    const auto holder = bundle(bundleOf({testCertificates().holder}));
    EXPECT_TRUE(certificates::bundleIsCurrent(holder, at(2026, 3, 2)));
    EXPECT_TRUE(certificates::bundleIsCurrent(holder, at(2050, 6, 30)));
    // The holder's validity ends on the earlier of these two days, so the bundle is refused from
    // midnight of the next.
    EXPECT_FALSE(certificates::bundleIsCurrent(holder, at(2050, 7, 1)));
}

TEST(CaChainBundle, TrustAnchorsComeFromTheRootsFileElseTheInstalledRoots)
{
    auto subjects = [](const std::vector<sslpp::Certificate>& anchors) {
        std::vector<std::string> names;
        for (const auto& anchor : anchors)
            names.push_back(anchor.subjectName().textByNid(NID_commonName).value_or("?"));
        return names;
    };
    const std::vector<std::string> roots = {"Kavo Test Racine", "Kavo Test Racine TEST"};
    // With a roots file present, its certificates are the only anchors, and the installed bundle
    // adds nothing.
    EXPECT_EQ(subjects(certificates::trustAnchors(pki("roots.pem"), pki("unknown.p7b"))), roots);
    // Without a roots file, only the self-signed certificates of the installed bundle become
    // anchors, so the intermediates of chain.p7b are left out.
    EXPECT_EQ(subjects(certificates::trustAnchors(std::nullopt, pki("chain.p7b"))), roots) << "self-signed only";
    EXPECT_TRUE(certificates::trustAnchors(std::nullopt, std::nullopt).empty());
    // No roots file with an unreadable bundle gives no anchors, just as having neither does.
    EXPECT_TRUE(certificates::trustAnchors(std::nullopt, "<html>Not Found</html>").empty());
}

struct MergeCase {
    const char* name;
    std::vector<const char*> bodies; // files of the test PKI, or an error page for nullptr
    std::vector<BodyOutcome::Kind> outcomes;
    std::vector<std::string> merged; // the merged bundle's certificates
};

class MergeBundles : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeBundles, KeepsTheBodiesThatReadAndVerify)
{
    std::vector<std::string> bodies;
    for (const char* file : GetParam().bodies)
        bodies.push_back(file ? pki(file) : "<html><body>404 Not Found</body></html>");
    const sslpp::TrustStore anchors(sslpp::Certificate::allFromPem(pki("roots.pem")));
    // The result holds one outcome per body in input order, the count of merged bodies, and the
    // merged PEM only when at least one body merged.
    const auto merged = certificates::mergeBundles(bodies, anchors, now());

    std::vector<BodyOutcome::Kind> outcomes;
    std::size_t loaded = 0;
    for (const BodyOutcome& outcome : merged.bodies) {
        outcomes.push_back(outcome.kind);
        // The comparison adds 1 for each merged body, so loaded must equal the number of merged
        // outcomes.
        loaded += outcome.kind == BodyOutcome::Kind::merged;
    }
    EXPECT_EQ(outcomes, GetParam().outcomes);
    EXPECT_EQ(merged.loaded, loaded);
    // When nothing merges, pem must be absent rather than an empty bundle.
    if (GetParam().merged.empty())
        EXPECT_FALSE(merged.pem);
    else
        EXPECT_EQ(names(merged.pem.value_or("")), GetParam().merged);
}

constexpr auto kMerged = BodyOutcome::Kind::merged;
constexpr auto kUnreadable = BodyOutcome::Kind::unreadable;
constexpr auto kUntrusted = BodyOutcome::Kind::untrusted;

// A body that fails never stops the next. An expired intermediate or an unknown root makes its
// body untrusted, and duplicate certificates across bodies are kept once.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MergeBundles,
    ::testing::Values(MergeCase{"both_chains", {"production.p7b", "test.p7b"}, {kMerged, kMerged}, kBoth},
                      MergeCase{
                          "duplicates_dropped", {"production.p7b", "production.p7b"}, {kMerged, kMerged}, kProduction},
                      MergeCase{"error_page_first", {nullptr, "test.p7b"}, {kUnreadable, kMerged}, kTest},
                      MergeCase{"error_page_second", {"production.p7b", nullptr}, {kMerged, kUnreadable}, kProduction},
                      MergeCase{"unknown_root", {"unknown.p7b", "production.p7b"}, {kUntrusted, kMerged}, kProduction},
                      MergeCase{"expired_intermediate", {"expired.p7b", "test.p7b"}, {kUntrusted, kMerged}, kTest},
                      MergeCase{"nothing_reads", {nullptr, nullptr}, {kUnreadable, kUnreadable}, {}},
                      MergeCase{"nothing_verifies", {"unknown.p7b", "expired.p7b"}, {kUntrusted, kUntrusted}, {}}),
    caseName);

TEST(MergeBundles, IntermediatesOfOneBodyServeTheOther)
{
    // The intermediate alone in one body, its root in the other.
    const std::string intermediate = bundleOf({insurerPki() / "intermediate.pem"});
    const std::string root = bundleOf({insurerPki() / "root.pem"});
    const sslpp::TrustStore anchors(sslpp::Certificate::allFromPem(pki("root.pem")));
    // The intermediate verifies only through the root in the other body, so verification uses the
    // certificates of all bodies; both count as loaded.
    const auto merged = certificates::mergeBundles({intermediate, root}, anchors, now());
    EXPECT_EQ(merged.loaded, 2u);
}

// A server's certificate has no place in a CA file: left out, the chain beside it kept; copies within a
// body and across bodies are kept once.
TEST(MergeBundles, KeepsEachAuthorityOnce)
{
    // Root, intermediate, the server's certificate, and the root again, all in one body.
    const std::string withLeaf = bundleOf({insurerPki() / "root.pem", insurerPki() / "intermediate.pem",
                                           insurerPki() / "server.pem", insurerPki() / "root.pem"});
    const sslpp::TrustStore anchors(sslpp::Certificate::allFromPem(pki("roots.pem")));
    const auto merged = certificates::mergeBundles({withLeaf, pki("chain.p7b")}, anchors, now());
    EXPECT_EQ(merged.loaded, 2u);
    EXPECT_EQ(names(merged.pem.value_or("")), kBoth);
    // The leaf's subject is reported as text and left out of the merged bundle.
    EXPECT_EQ(merged.notAuthorities, std::vector<std::string>{"C=FR+O=Kavo Test Assureur+CN=127.0.0.1"});
    EXPECT_EQ(merged.duplicates, 3u) << "the root again in the first body, root and intermediate in the second";
}

// Self-signed authorities made here, each of its own name: as many as a hostile server may send.
std::string manyAuthorities(int count)
{
    // One P-256 key signs every certificate. Each is self-issued with serial n+1 and its own
    // common name, valid an hour either side of now, and marked CA:TRUE as critical, so each
    // counts as an authority.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::vector<sslpp::Certificate> made;
    for (int n = 0; n < count; ++n) {
        X509* certificate = X509_new();
        X509_set_version(certificate, X509_VERSION_3);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), n + 1);
        X509_NAME* name = X509_get_subject_name(certificate);
        const std::string commonName = "Autorite " + std::to_string(n);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key.get());
        X509V3_CTX context;
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* constraints = X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(certificate, constraints, -1);
        X509_EXTENSION_free(constraints);
        X509_sign(certificate, key.get(), EVP_sha256());
        made.push_back(sslpp::Certificate::borrow(certificate).share());
        X509_free(certificate);
    }
    // All the certificates go into one PKCS#7 bundle as PEM, a single body for mergeBundles.
    return sslpp::Pkcs7::bundle(made).pem();
}

// A publication without an authority (nothing at all, or a server's certificate alone) gives nothing to
// install: the chain it would make verifies no server and, holding nothing that expires, is never renewed.
TEST(MergeBundles, BodiesWithoutAnAuthorityAreNotMerged)
{
    const std::string serverAlone = bundleOf({insurerPki() / "server.pem"});
    const std::string empty = bundleOf({});
    const sslpp::TrustStore anchors(sslpp::Certificate::allFromPem(pki("roots.pem")));
    const auto kinds = [](const certificates::MergedBundles& merged) {
        std::vector<BodyOutcome::Kind> outcomes;
        for (const BodyOutcome& outcome : merged.bodies)
            outcomes.push_back(outcome.kind);
        return outcomes;
    };
    const auto nothing = certificates::mergeBundles({serverAlone, empty}, anchors, now());
    // A body with only a server's certificate and an empty body both give noAuthority.
    EXPECT_EQ(kinds(nothing), (std::vector{BodyOutcome::Kind::noAuthority, BodyOutcome::Kind::noAuthority}));
    EXPECT_EQ(nothing.loaded, 0u);
    // Without any authority nothing is loaded, and no PEM is produced.
    EXPECT_FALSE(nothing.pem);

    const auto beside = certificates::mergeBundles({serverAlone, pki("test.p7b")}, anchors, now());
    // A noAuthority body does not stop a good body beside it from merging.
    EXPECT_EQ(kinds(beside), (std::vector{BodyOutcome::Kind::noAuthority, BodyOutcome::Kind::merged}));
    EXPECT_EQ(names(beside.pem.value_or("")), kTest);
}

TEST(MergeBundles, RefusesMoreAuthoritiesThanAChainHas)
{
    const sslpp::TrustStore anchors(sslpp::Certificate::allFromPem(pki("roots.pem")));
    // Exactly kMaxChainCertificates authorities are accepted; one more throws before anything is
    // merged.
    EXPECT_NO_THROW(certificates::mergeBundles({manyAuthorities(certificates::kMaxChainCertificates)}, anchors, now()));
    try {
        certificates::mergeBundles({manyAuthorities(certificates::kMaxChainCertificates + 1)}, anchors, now());
        FAIL() << "merged";
    } catch (const std::runtime_error& e) {
        // With the limit at 100, 101 authorities are refused, and the message gives both counts.
        EXPECT_EQ(std::string(e.what()), "Mise à jour des certificats CA IGC impossible : les fichiers téléchargés "
                                         "comptent 101 autorités de certification, plus que les 100 admises.");
    }
}

TEST(MergeBundles, SaysWhichCertificateDidNotVerifyAndWhy)
{
    const sslpp::TrustStore anchors(sslpp::Certificate::allFromPem(pki("roots.pem")));
    const auto merged = certificates::mergeBundles({pki("expired.p7b")}, anchors, now());
    ASSERT_EQ(merged.bodies.size(), 1u);
    // The reason is the failing certificate's subject as text, a colon, then OpenSSL's
    // verification error.
    EXPECT_EQ(merged.bodies[0].reason, "C=FR+O=Kavo Test PKI+CN=Kavo Test AC Expiree: certificate has expired");
}

TEST(CaChainBundle, ConversionWritesTheCertificatesAsPemInBundleOrder)
{
    // The certificates are written as PEM in bundle order and must match chain.crt byte for byte;
    // input that is no bundle throws.
    EXPECT_EQ(certificates::bundleCertificatesPem(pki("chain.p7b")), pki("chain.crt"));
    EXPECT_THROW(certificates::bundleCertificatesPem("not a bundle"), std::runtime_error);
}

// The publication server as a double: the bodies by path, or a failure for every download.
class FakePki final : public core::HttpTransport {
public:
    // These tests make no SOAP calls, so any call throws logic_error.
    core::SoapAnswer postSoap(const core::SoapRequest&) override { throw std::logic_error("no SOAP here"); }
    std::string download(const std::string& url) override
    {
        // Each URL is recorded before any failure, so tests count the download attempts made
        // during the pause.
        asked.push_back(url);
        if (unreachable)
            throw std::runtime_error("Couldn't connect to server");
        // Matching on the path suffix lets the same bodies serve any base address.
        for (const auto& [path, body] : bodies) {
            if (url.ends_with(path))
                return body;
        }
        // A path with no body gets an error page, which mergeBundles finds unreadable.
        return "<html>404</html>";
    }

    std::map<std::string, std::string> bodies;
    std::vector<std::string> asked;
    bool unreachable = false;
};

constexpr const char* kProductionUrl = "http://pki.test/AC/Chaine_de_certification-IGC-Sante.p7b";
constexpr const char* kTestUrl = "http://pki.test/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b";

class CaChainUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Downloads go to the double. The environment seam answers only the publication-address
        // variable; every other variable reads as unset.
        core::process().seams.http = pki_;
        core::process().seams.environment = [](const std::string& name) -> std::optional<std::string> {
            return name == "KAVO_PKI_URL" ? std::optional<std::string>("http://pki.test") : std::nullopt;
        };
        logger::setConfig({"Kavo", dir_ / "log.txt", true, true});
        // By default both publications serve current chains.
        servePublications("production.p7b", "test.p7b");
    }
    // Clears the process-wide seams and settings made in SetUp, so the next test starts fresh.
    void TearDown() override { core::resetProcess(); }

    void servePublications(const char* production, const char* test)
    {
        // Clearing first means a nullptr argument leaves that path out, and its download gets the
        // error page.
        pki_->bodies.clear();
        if (production)
            pki_->bodies["/AC/Chaine_de_certification-IGC-Sante.p7b"] = pki(production);
        if (test)
            pki_->bodies["/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b"] = pki(test);
    }
    // Writes the chosen files into the temporary folder under the names the update derives from
    // cacert.crt; nullptr or false leaves that file absent.
    void install(const char* bundleFile, const char* certificateFile, bool roots)
    {
        if (bundleFile)
            writeFile(dir_ / "cacert.p7b", pki(bundleFile));
        if (certificateFile)
            writeFile(dir_ / "cacert.crt", pki(certificateFile));
        if (roots)
            writeFile(dir_ / "cacert_roots.pem", pki("roots.pem"));
    }
    // Only the certificate file's path is given; the bundle, backup and roots paths are derived
    // from it as CaChainFiles shows.
    void update() { certificates::updateCertificates(dir_ / "cacert.crt"); }
    // The update's failure message.
    std::string failure()
    {
        // Any exception from the update becomes its message; a normal return gives "(no failure)".
        try {
            update();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no failure)";
    }

    std::vector<std::string> log() const
    {
        std::vector<std::string> messages;
        std::istringstream in(readFile(dir_ / "log.txt"));
        for (std::string line; std::getline(in, line);) {
            // Strips the "[...] " prefix up to the first "] ", leaving the level and the message;
            // lines without it are kept whole.
            const auto end = line.find("] ");
            messages.push_back(line.starts_with("[") && end != std::string::npos ? line.substr(end + 2) : line);
        }
        return messages;
    }
    std::string file(const char* name) const
    {
        // "(none)" marks an absent file, so it cannot be mistaken for an empty one.
        return std::filesystem::exists(dir_ / name) ? readFile(dir_ / name) : "(none)";
    }

    TempDir dir_;
    // Shared with seams.http, so the fixture reads the same asked list and sets unreachable on the
    // same object the update uses.
    std::shared_ptr<FakePki> pki_ = std::make_shared<FakePki>();
};

TEST_F(CaChainUpdate, CurrentChainIsLeftAloneWithOneLogLine)
{
    install("chain.p7b", "chain.crt", false);
    update();
    // A current bundle with its certificate file present needs no download, and no backup is made.
    EXPECT_TRUE(pki_->asked.empty());
    EXPECT_EQ(log(), std::vector<std::string>{"INFO : Vérification des certificats CA IGC"});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "cacert_old.p7b"));
}

TEST_F(CaChainUpdate, MissingCertificateFileRenewsBothFilesAfterABackup)
{
    // The bundle is current, yet the missing certificate file alone triggers the full renewal.
    install("chain.p7b", nullptr, true);
    update();
    EXPECT_EQ(pki_->asked, (std::vector<std::string>{kProductionUrl, kTestUrl}));
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "INFO : Vérification des certificats CA IGC",
                         "INFO : Les certificats ne sont pas présent sur la machine.",
                         "INFO : Téléchargement des certificats.",
                         std::string("INFO :     Téléchargement du fichier ") + kProductionUrl + ".",
                         "INFO :     OK",
                         std::string("INFO :     Téléchargement du fichier ") + kTestUrl + ".",
                         "INFO :     OK",
                         "INFO : OK.",
                         "INFO : Fusion des certificats.",
                         "INFO :     Fichier 0",
                         "INFO :     Fichier 1",
                         "INFO :     Total fichier(s) chargé(s): 2",
                         "INFO : OK.",
                         "INFO : Conversion P7B => CRT.",
                         "INFO : OK.",
                     }));
    // The backup holds the bundle that was installed before.
    EXPECT_EQ(file("cacert_old.p7b"), pki("chain.p7b"));
    EXPECT_EQ(names(file("cacert.p7b")), kBoth);
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
}

TEST_F(CaChainUpdate, ExpiredChainIsRenewed)
{
    install("expired.p7b", "expired-intermediate.pem", true);
    update();
    // The second log line gives the reason for renewing.
    EXPECT_EQ(log().at(1), "INFO : Certificats expirés.");
    EXPECT_EQ(file("cacert_old.p7b"), pki("expired.p7b"));
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
}

TEST_F(CaChainUpdate, BodyThatIsNoBundleIsSkippedWithAWarning)
{
    install(nullptr, nullptr, true);
    // The test publication is missing and gets the error page, so only one body loads.
    servePublications("production.p7b", nullptr);
    update();
    const auto messages = log();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "WARN :     Impossible de charger le fichier. Continue..."),
              1);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "INFO :     Total fichier(s) chargé(s): 1"), messages.end());
    EXPECT_EQ(names(file("cacert.p7b")), kProduction);
    // The certificate file is the merged bundle's certificates as PEM: root then intermediate.
    EXPECT_EQ(file("cacert.crt"), readFile(insurerPki() / "root.pem") + readFile(insurerPki() / "intermediate.pem"));
}

TEST_F(CaChainUpdate, BundleUnderAnUnknownRootIsNotInstalled)
{
    install("expired.p7b", "expired-intermediate.pem", true);
    servePublications("unknown.p7b", "unknown.p7b");
    // Both bodies are refused, so the update fails.
    EXPECT_EQ(failure(), "Mise à jour des certificats CA IGC impossible : aucun fichier téléchargé n'a pu être "
                         "chargé et vérifié.");
    const auto messages = log();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "WARN :     Certificat non vérifié (C=FR+O=Autre PKI+CN=Racine Inconnue: self-signed "
                         "certificate). Continue..."),
              2);
    EXPECT_EQ(file("cacert.p7b"), pki("expired.p7b"));
    EXPECT_EQ(file("cacert.crt"), pki("expired-intermediate.pem"));
    // The old bundle is not moved to a backup when nothing verified.
    EXPECT_EQ(file("cacert_old.p7b"), "(none)");
}

TEST_F(CaChainUpdate, WithoutAnyAnchorNothingIsDownloaded)
{
    // No roots file and no installed bundle leave no anchor, so the update fails before any
    // download.
    EXPECT_EQ(failure(), "Mise à jour des certificats CA IGC impossible : aucune autorité racine de confiance "
                         "(cacert_roots.pem) pour vérifier les certificats téléchargés.");
    EXPECT_TRUE(pki_->asked.empty());
    EXPECT_EQ(file("cacert.p7b"), "(none)");
    EXPECT_EQ(file("cacert.crt"), "(none)");
}

TEST_F(CaChainUpdate, InstalledRootsAnchorTheDownloadWithoutARootsFile)
{
    // The installed bundle holds the production root (and an expired intermediate): the test chain, under a
    // root it does not hold, is left out.
    install("expired.p7b", "expired-intermediate.pem", false);
    // The anchors are the self-signed certificates of the installed bundle.
    update();
    const auto messages = log();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "INFO :     Total fichier(s) chargé(s): 1"), messages.end());
    EXPECT_EQ(names(file("cacert.p7b")), kProduction);
}

TEST_F(CaChainUpdate, UnreachableServerLeavesTheFilesAsTheyWere)
{
    install("expired.p7b", "expired-intermediate.pem", true);
    pki_->unreachable = true;
    // The first download fails, so the second URL is never asked and the curl error text is kept.
    EXPECT_EQ(failure(), "update_certificates : curl error : Couldn't connect to server");
    EXPECT_EQ(pki_->asked, std::vector<std::string>{kProductionUrl});
    EXPECT_EQ(log().back(), "ERROR:     Erreur lors du téléchargement du fichier.");
    EXPECT_EQ(file("cacert.p7b"), pki("expired.p7b"));
    // Nothing is moved or written when a download fails.
    EXPECT_EQ(file("cacert_old.p7b"), "(none)");
}

TEST_F(CaChainUpdate, OversizedInstalledBundleIsRenewedNotTrusted)
{
    // What an earlier version made of a server that sent its chain 60,000 times: far beyond any real chain.
    std::string huge;
    // Appends whole chains until the file is larger than kMaxBundleBytes.
    while (huge.size() <= certificates::kMaxBundleBytes)
        huge += pki("chain.p7b");
    writeFile(dir_ / "cacert.p7b", huge);
    install(nullptr, "chain.crt", true);
    update();
    EXPECT_EQ(pki_->asked.size(), 2u);
    // An installed bundle over the limit is not parsed for trust; it is treated as needing
    // renewal.
    EXPECT_EQ(log().at(1), "WARN : La chaîne installée dépasse 2 Mio.");
    EXPECT_EQ(names(file("cacert.p7b")), kBoth);
}

TEST_F(CaChainUpdate, UnreadableInstalledBundleIsRenewedAndItsErrorsLogged)
{
    // A PEM PKCS7 block whose content does not parse.
    writeFile(dir_ / "cacert.p7b", "-----BEGIN PKCS7-----\nAAAA\n-----END PKCS7-----\n");
    install(nullptr, "chain.crt", true);
    update();
    const auto messages = log();
    // The OpenSSL error is logged first, and the bundle is then renewed like an expired one.
    EXPECT_TRUE(messages.at(1).starts_with("WARN : Erreur OpenSSL : error:")) << messages.at(1);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "INFO : Certificats expirés."), messages.end());
    EXPECT_EQ(names(file("cacert.p7b")), kBoth);
}

TEST_F(CaChainUpdate, CaPathWithAnotherExtensionIsTheBundle)
{
    writeFile(dir_ / "cacert_roots.pem", pki("roots.pem"));
    // With a .pem path, that file is itself the bundle and chaine.crt sits beside it; nothing is
    // installed, so both are written.
    certificates::updateCertificates(dir_ / "chaine.pem");
    EXPECT_EQ(names(file("chaine.pem")), kBoth);
    EXPECT_EQ(file("chaine.crt"), pki("chain.crt"));
}

constexpr const char* kNoAuthority = "Mise à jour des certificats CA IGC impossible : les fichiers téléchargés ne "
                                     "contiennent aucune autorité de certification.";

// The publication server answering without an authority: the installed chain stays as it is, not moved to
// the backup, and the failure says why.
TEST_F(CaChainUpdate, PublicationWithoutAnAuthorityLeavesTheInstalledChain)
{
    install("expired.p7b", "expired-intermediate.pem", true);
    pki_->bodies["/AC/Chaine_de_certification-IGC-Sante.p7b"] = bundleOf({insurerPki() / "server.pem"});
    pki_->bodies["/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b"] = bundleOf({});
    // Both bodies lack an authority, so the update fails with kNoAuthority.
    EXPECT_EQ(failure(), kNoAuthority);
    const auto messages = log();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "WARN :     Aucune autorité de certification dans le fichier. Continue..."),
              2);
    // The installed chain is left as it was and not backed up.
    EXPECT_EQ(file("cacert.p7b"), pki("expired.p7b"));
    EXPECT_EQ(file("cacert.crt"), pki("expired-intermediate.pem"));
    EXPECT_EQ(file("cacert_old.p7b"), "(none)");
}

// An empty chain, or one of a server's certificate alone (what an earlier version installed from such a
// publication), is renewed as soon as the publication is right again.
TEST_F(CaChainUpdate, InstalledChainWithoutAnAuthorityIsRenewed)
{
    // Runs once for an empty bundle and once for a bundle holding only a server's certificate.
    for (const std::string& installed : {bundleOf({}), bundleOf({insurerPki() / "server.pem"})}) {
        writeFile(dir_ / "cacert.p7b", installed);
        // An empty certificate file is present, so renewal comes only from the bundle's lack of an
        // authority.
        writeFile(dir_ / "cacert.crt", "");
        install(nullptr, nullptr, true);
        logger::setConfig({"Kavo", dir_ / "log.txt", true, true});
        update();
        EXPECT_EQ(log().at(1), "WARN : La chaîne installée ne contient aucune autorité de certification.");
        EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
    }
}

// The host's message while a failure holds: what failed, when, and when the next try comes, in local time.
std::string pendingText(std::chrono::system_clock::time_point failedAt, const std::string& message, int left)
{
    // Times are shown as HH:MM:SS in local time via localtime_r. The next try is failedAt plus 5
    // minutes, matching the pause in backoff_.
    const auto clock = [](std::chrono::system_clock::time_point when) {
        const std::time_t t = std::chrono::system_clock::to_time_t(when);
        std::tm local{};
        localtime_r(&t, &local);
        char text[16];
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
        return std::string(text);
    };
    return "Certificats CA IGC non mis à jour : l'essai de " + clock(failedAt) + " a échoué (" + message +
           ") ; prochain essai à " + clock(failedAt + std::chrono::minutes(5)) + " (dans " + std::to_string(left) +
           " s).";
}

// Adds a controlled clock and a base address that can change. The installed chain is expired, so
// every attempt needs a download unless the backoff holds it.
class CaChainBackoff : public CaChainUpdate {
protected:
    void SetUp() override
    {
        CaChainUpdate::SetUp();
        // The clock seam returns clock_, so tests move time by adding to it, without waiting.
        core::process().seams.clock = [this] { return clock_; };
        core::process().seams.environment = [this](const std::string& name) -> std::optional<std::string> {
            return name == "KAVO_PKI_URL" ? std::optional<std::string>(base_) : std::nullopt;
        };
        install("expired.p7b", "expired-intermediate.pem", true);
    }
    // The update's failure, with the plug-in's backoff.
    std::string attempt()
    {
        try {
            // The same backoff_ serves every attempt, so a failure recorded by one attempt holds
            // back the next.
            certificates::updateCertificates(dir_ / "cacert.crt", backoff_);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(installed)";
    }

    std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
    std::chrono::system_clock::time_point clock_ = start_;
    std::string base_ = "http://pki.test";
    // A 5-minute pause after a failed or refused download.
    certificates::DownloadBackoff backoff_{std::chrono::minutes(5)};
};

// A publication server out of reach is not waited on again by every request: within the pause the host
// is told at once what failed and when the next try comes; after it the download is tried again. A
// chain on disk that became current needs no download and so no pause.
TEST_F(CaChainBackoff, FailedDownloadIsNotTriedAgainWithinThePause)
{
    pki_->unreachable = true;
    const std::string failure = "update_certificates : curl error : Couldn't connect to server";
    EXPECT_EQ(attempt(), failure);
    clock_ += std::chrono::minutes(4);
    // 5 minutes less the 4 that passed leaves 60 s. The message keeps the first failure's time and
    // text, and nothing is downloaded.
    EXPECT_EQ(attempt(), pendingText(start_, failure, 60));
    EXPECT_EQ(pki_->asked.size(), 1u);
    EXPECT_EQ(log().back(), "WARN : Téléchargement des certificats remis à plus tard après un échec (nouvel essai "
                            "dans 60 s).");

    pki_->unreachable = false;
    clock_ += std::chrono::minutes(1);
    EXPECT_EQ(attempt(), "(installed)");
    // One failed download plus the two that succeed after the pause makes 3.
    EXPECT_EQ(pki_->asked.size(), 3u);
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
}

// A server that answers, but with what cannot be installed (error pages, chains that do not verify, no
// authority), costs each request as much as one that does not answer: it counts the same.
TEST_F(CaChainBackoff, RefusedPublicationCountsInThePause)
{
    // Both paths get the error page, so neither body loads and the update is refused.
    servePublications(nullptr, nullptr);
    const std::string refused =
        "Mise à jour des certificats CA IGC impossible : aucun fichier téléchargé n'a pu être chargé et vérifié.";
    EXPECT_EQ(attempt(), refused);
    clock_ += std::chrono::seconds(10);
    // 5 minutes less 10 s leaves 290 s.
    EXPECT_EQ(attempt(), pendingText(start_, refused, 290));
    EXPECT_EQ(pki_->asked.size(), 2u) << "the two chains, once";
}

// The pause holds for the address that failed: a publication address changed since is asked at once.
TEST_F(CaChainBackoff, AnotherPublicationAddressIsTriedAtOnce)
{
    pki_->unreachable = true;
    EXPECT_EQ(attempt(), "update_certificates : curl error : Couldn't connect to server");
    pki_->unreachable = false;
    base_ = "http://mirror.test";
    EXPECT_EQ(attempt(), "(installed)");
    // The last URL asked is the test publication on the new base, so both downloads used the
    // changed address despite the earlier failure.
    EXPECT_EQ(pki_->asked.back(), "http://mirror.test/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b");
}

// What may stand in a chain file's place besides a file. Only regular files are read (a link to one
// included), nothing waits on a pipe, and nothing is written through a link.
struct ResourceCase {
    const char* name;
    const char* file;         // of the Resources folder, made a named pipe
    const char* installed[2]; // the bundle and certificate files before
    bool renewed;             // otherwise the update fails, saying which file it could not read
};

// Names each case in gtest's output.
void PrintTo(const ResourceCase& test, std::ostream* out) { *out << test.name; }

class ChainFileNotAFile : public CaChainUpdate, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ChainFileNotAFile, NeverBlocksTheUpdate)
{
    install(GetParam().installed[0], GetParam().installed[1], true);
    const auto path = dir_ / GetParam().file;
    // The installed file is removed, then replaced by a named pipe; opening a pipe to read would
    // wait for a writer.
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string outcome = failure();
    // Only the roots file being a pipe makes the update fail, naming that path, and no download is
    // tried.
    if (!GetParam().renewed) {
        EXPECT_EQ(outcome, "Mise à jour des certificats CA IGC impossible : " + path.string() +
                               " ne peut être lu (ce n'est pas un fichier ordinaire (lien, tube nommé, dossier ou "
                               "périphérique)).");
        EXPECT_EQ(file("cacert.crt"), pki(GetParam().installed[1]));
        EXPECT_TRUE(pki_->asked.empty());
        return;
    }
    EXPECT_EQ(outcome, "(no failure)");
    EXPECT_EQ(file("cacert.crt"), pki("chain.crt"));
    EXPECT_EQ(names(file("cacert.p7b")), kBoth);
    // symlink_status does not follow links, so these checks show both results are regular files
    // rather than links or pipes.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_ / "cacert.p7b")));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_ / "cacert.crt")));
}

// A pipe in place of the bundle or the certificate file is treated as unreadable and renewed; a
// pipe in place of the roots file makes the update fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainFileNotAFile,
    ::testing::Values(
        ResourceCase{"bundle_is_a_pipe", "cacert.p7b", {"chain.p7b", "chain.crt"}, true},
        ResourceCase{"certificate_file_is_a_pipe", "cacert.crt", {"chain.p7b", "chain.crt"}, true},
        ResourceCase{"roots_file_is_a_pipe", "cacert_roots.pem", {"expired.p7b", "expired-intermediate.pem"}, false}),
    caseName);

} // namespace

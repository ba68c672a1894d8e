#include "certificates/ca_chain_update.h"

#include "certificates/ca_chain_bundle.h"
#include "certificates/ca_chain_files.h"
#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "platform/file_errors.h"
#include "platform/file_writes.h"
#include "sslpp/src/errors.h"
#include "transport/http.h"
#include "utils/file.h"
#include "utils/number.h"

#include <fmt/format.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace certificates {

namespace {

constexpr const char* kNoAnchorText =
    "Mise à jour des certificats CA IGC impossible : aucune autorité racine de confiance (cacert_roots.pem) "
    "pour vérifier les certificats téléchargés.";
constexpr const char* kNothingVerifiedText =
    "Mise à jour des certificats CA IGC impossible : aucun fichier téléchargé n'a pu être chargé et vérifié.";

// A file written whole beside the one it will replace ("NAME.new"), removed unless it was moved in place:
// a write cut short (a full disk) never leaves a truncated chain where the client would trust it.
class NewFile {
public:
    NewFile(const std::filesystem::path& target, const std::string& text) : target_(target), path_(target)
    {
        path_ += ".new";
        // Left by an update that was cut short; made anew, never written through.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        if (const std::error_code error = platform::writeWholeFile(*core::process().fileWrites, path_,
                                                                   platform::OpenFor::createNew, {text})) {
            throw std::runtime_error(fmt::format("Mise à jour des certificats CA IGC impossible : écriture de {} "
                                                 "impossible ({}).",
                                                 utils::pathToUtf8(path_), platform::describeFileError(error)));
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove(path_, ignored);
    }

    void moveInPlace()
    {
        std::filesystem::rename(path_, target_);
        path_.clear();
    }

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
};

// A status query that fails for another reason than a missing file throws.
bool present(const std::filesystem::path& path) { return std::filesystem::exists(path); }

// The installed bundle's text, none when it cannot be read or is beyond any chain this plug-in writes: such
// a file is renewed, never read whole at every start-up.
std::optional<std::string> installedBundle(const std::filesystem::path& bundleFile)
{
    auto text = utils::readFileUpTo(bundleFile, kMaxBundleBytes);
    if (text && text->size() > kMaxBundleBytes)
        return std::nullopt;
    return text;
}

// The bundle on disk, of a sane size, and each of its certificates within its validity period.
bool installedChainIsCurrent(const std::filesystem::path& bundleFile, std::time_t now)
{
    const auto text = installedBundle(bundleFile);
    if (!text) {
        if (present(bundleFile))
            logger::warn("La chaîne installée est illisible ou dépasse {}.", utils::sizeText(kMaxBundleBytes));
        return false;
    }
    const auto bundle = sslpp::Pkcs7::fromPem(*text);
    if (!bundle) {
        for (const std::string& error : sslpp::takeErrors())
            logger::warn("Erreur OpenSSL : {}", error);
        return false;
    }
    if (bundle->certificates().size() > kMaxChainCertificates) {
        logger::warn("La chaîne installée compte plus de {} certificats.", kMaxChainCertificates);
        return false;
    }
    return bundleIsCurrent(*bundle, now);
}

// Whether the chain must be downloaded, with the reason logged.
bool needsRenewal(const CaChainFiles& files, std::time_t now)
{
    if (!present(files.certificates) || !present(files.bundle)) {
        logger::info("Les certificats ne sont pas présent sur la machine.");
        return true;
    }
    if (installedChainIsCurrent(files.bundle, now))
        return false;
    logger::info("Certificats expirés.");
    return true;
}

std::string pkiBaseUrl()
{
    const auto configured = core::environmentVariable("KAVO_PKI_URL");
    return configured && !configured->empty() ? *configured : kPkiBaseUrl;
}

std::vector<std::string> downloadChains()
{
    const std::string base = pkiBaseUrl();
    std::vector<std::string> bodies;
    for (const char* path : {kProductionChainPath, kTestChainPath}) {
        const std::string url = base + path;
        logger::info("    Téléchargement du fichier {}.", url);
        try {
            bodies.push_back(transport::http().download(url));
        } catch (const std::exception& e) {
            logger::error("    Erreur lors du téléchargement du fichier.");
            throw DownloadError(std::string("update_certificates : curl error : ") + e.what());
        }
        logger::info("    OK");
    }
    return bodies;
}

std::string mergeLogged(const std::vector<std::string>& bodies, const sslpp::TrustStore& anchors, std::time_t now)
{
    const MergedBundles merged = mergeBundles(bodies, anchors, now);
    for (std::size_t n = 0; n < merged.bodies.size(); ++n) {
        logger::info("    Fichier {}", n);
        const BodyOutcome& outcome = merged.bodies[n];
        if (outcome.kind == BodyOutcome::Kind::unreadable)
            logger::warn("    Impossible de charger le fichier. Continue...");
        else if (outcome.kind == BodyOutcome::Kind::untrusted)
            logger::warn("    Certificat non vérifié ({}). Continue...", outcome.reason);
    }
    if (!merged.notAuthorities.empty())
        logger::warn("    {} certificat(s) sans qualité d'autorité écarté(s), dont {}.", merged.notAuthorities.size(),
                     merged.notAuthorities.front());
    if (merged.duplicates > 0)
        logger::info("    {} certificat(s) en double écarté(s).", merged.duplicates);
    logger::info("    Total fichier(s) chargé(s): {}", merged.loaded);
    if (!merged.pem)
        throw std::runtime_error(kNothingVerifiedText);
    return *merged.pem;
}

// Renews the chain when it must be; with a backoff, a download that failed within its pause is not tried
// again.
void update(const std::filesystem::path& caPath, DownloadBackoff* backoff)
{
    logger::info("Vérification des certificats CA IGC");
    const CaChainFiles files = caChainFiles(caPath);
    const std::time_t now = std::chrono::system_clock::to_time_t(core::now());
    if (!needsRenewal(files, now))
        return;

    // The download travels over plain HTTP: only what verifies up to an anchor from elsewhere is installed.
    const auto anchorCertificates =
        trustAnchors(present(files.roots) ? utils::readFile(files.roots) : std::nullopt, installedBundle(files.bundle));
    if (anchorCertificates.empty())
        throw std::runtime_error(kNoAnchorText);
    const sslpp::TrustStore anchors(anchorCertificates);

    if (backoff) {
        if (const auto pending = backoff->pending(core::now())) {
            logger::warn("Téléchargement des certificats remis à plus tard après un échec (nouvel essai dans {} s).",
                          pending->left.count());
            throw DownloadError(pending->message);
        }
    }
    logger::info("Téléchargement des certificats.");
    std::vector<std::string> bodies;
    try {
        bodies = downloadChains();
    } catch (const DownloadError& e) {
        if (backoff)
            backoff->failed(e.what(), core::now());
        throw;
    }
    if (backoff)
        backoff->succeeded();
    logger::info("OK.");

    // Everything is made before any file is touched, so that a failure leaves the installed chain as it was.
    logger::info("Fusion des certificats.");
    const std::string bundle = mergeLogged(bodies, anchors, now);
    logger::info("OK.");
    logger::info("Conversion P7B => CRT.");
    const std::string certificates = bundleCertificatesPem(bundle);
    logger::info("OK.");

    NewFile newBundle(files.bundle, bundle);
    NewFile newCertificates(files.certificates, certificates);
    if (present(files.bundle))
        std::filesystem::rename(files.bundle, files.backup);
    newBundle.moveInPlace();
    newCertificates.moveInPlace();
}

} // namespace

void updateCertificates(const std::filesystem::path& caPath) { update(caPath, nullptr); }

void updateCertificates(const std::filesystem::path& caPath, DownloadBackoff& backoff) { update(caPath, &backoff); }

} // namespace certificates

#include "certificates/ca_chain_update.h"

#include "certificates/ca_chain_bundle.h"
#include "certificates/ca_chain_files.h"
#include "core/process.h"
#include "core/seams.h"
#include "log/logger.h"
#include "platform/file_access.h"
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
constexpr const char* kNoAuthorityText = "Mise à jour des certificats CA IGC impossible : les fichiers téléchargés "
                                         "ne contiennent aucune autorité de certification.";

std::string fileText(const std::filesystem::path& path) { return utils::pathToUtf8(path); }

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
        if (const std::error_code error =
                platform::writeWholeFile(*core::process().fileWrites, path_, platform::OpenFor::createNew, {text})) {
            throw std::runtime_error(fmt::format("Mise à jour des certificats CA IGC impossible : écriture de {} "
                                                 "impossible ({}).",
                                                 fileText(path_), platform::describeFileError(error)));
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
// a file is renewed, never read whole at every start-up. Only a regular file is read.
std::optional<std::string> installedBundle(const std::filesystem::path& bundleFile, bool logWhy)
{
    std::string text;
    if (const std::error_code error = platform::readRegularFile(bundleFile, kMaxBundleBytes, text)) {
        if (logWhy)
            logger::warn("La chaîne installée ne peut être lue : {}.", platform::describeFileError(error));
        return std::nullopt;
    }
    if (text.size() > kMaxBundleBytes) {
        if (logWhy)
            logger::warn("La chaîne installée dépasse {}.", utils::sizeText(kMaxBundleBytes));
        return std::nullopt;
    }
    return text;
}

// The bundle on disk, of a sane size, holding an authority, and each of its certificates within its validity
// period.
bool installedChainIsCurrent(const std::filesystem::path& bundleFile, std::time_t now)
{
    const auto text = installedBundle(bundleFile, true);
    if (!text)
        return false;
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
    if (!holdsAuthority(*bundle)) {
        logger::warn("La chaîne installée ne contient aucune autorité de certification.");
        return false;
    }
    return bundleIsCurrent(*bundle, now);
}

// Whether the chain must be downloaded, with the reason logged. The client hands the certificate file to
// libcurl, which would wait on a named pipe for ever: only a regular file (or a link to one) is kept.
bool needsRenewal(const CaChainFiles& files, std::time_t now)
{
    if (!present(files.certificates) || !present(files.bundle)) {
        logger::info("Les certificats ne sont pas présent sur la machine.");
        return true;
    }
    if (!std::filesystem::is_regular_file(files.certificates)) {
        logger::warn("{} n'est pas un fichier ordinaire : il est remplacé.", fileText(files.certificates));
        return true;
    }
    if (installedChainIsCurrent(files.bundle, now))
        return false;
    logger::info("Certificats expirés.");
    return true;
}

// The roots file shipped by the deployer, none when there is none; one that cannot be read fails the update
// rather than letting the chain on disk anchor the download in its place.
std::optional<std::string> shippedRoots(const std::filesystem::path& roots)
{
    if (!present(roots))
        return std::nullopt;
    std::string text;
    if (const std::error_code error = platform::readRegularFile(roots, kMaxBundleBytes, text))
        throw std::runtime_error(fmt::format("Mise à jour des certificats CA IGC impossible : {} ne peut être lu ({}).",
                                             fileText(roots), platform::describeFileError(error)));
    return text;
}

std::string pkiBaseUrl()
{
    const auto configured = core::environmentVariable("KAVO_PKI_URL");
    return configured && !configured->empty() ? *configured : kPkiBaseUrl;
}

std::vector<std::string> downloadChains(const std::string& base)
{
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

// Why nothing of the publication can be installed.
const char* refusalText(const MergedBundles& merged)
{
    bool noAuthority = false;
    for (const BodyOutcome& outcome : merged.bodies) {
        if (outcome.kind == BodyOutcome::Kind::untrusted)
            return kNothingVerifiedText;
        noAuthority = noAuthority || outcome.kind == BodyOutcome::Kind::noAuthority;
    }
    return noAuthority ? kNoAuthorityText : kNothingVerifiedText;
}

void logOutcome(const BodyOutcome& outcome)
{
    if (outcome.kind == BodyOutcome::Kind::unreadable)
        logger::warn("    Impossible de charger le fichier. Continue...");
    else if (outcome.kind == BodyOutcome::Kind::untrusted)
        logger::warn("    Certificat non vérifié ({}). Continue...", outcome.reason);
    else if (outcome.kind == BodyOutcome::Kind::noAuthority)
        logger::warn("    Aucune autorité de certification dans le fichier. Continue...");
}

std::string mergeLogged(const std::vector<std::string>& bodies, const sslpp::TrustStore& anchors, std::time_t now)
{
    const MergedBundles merged = mergeBundles(bodies, anchors, now);
    for (std::size_t n = 0; n < merged.bodies.size(); ++n) {
        logger::info("    Fichier {}", n);
        logOutcome(merged.bodies[n]);
    }
    if (!merged.notAuthorities.empty())
        logger::warn("    {} certificat(s) sans qualité d'autorité écarté(s), dont {}.", merged.notAuthorities.size(),
                     merged.notAuthorities.front());
    if (merged.duplicates > 0)
        logger::info("    {} certificat(s) en double écarté(s).", merged.duplicates);
    logger::info("    Total fichier(s) chargé(s): {}", merged.loaded);
    if (!merged.pem)
        throw std::runtime_error(refusalText(merged));
    return *merged.pem;
}

struct NewChain {
    std::string bundle;       // PEM PKCS#7
    std::string certificates; // PEM blocks
};

// The chains downloaded, verified and converted; nothing is written yet.
NewChain fetchChain(const std::string& base, const sslpp::TrustStore& anchors, std::time_t now)
{
    logger::info("Téléchargement des certificats.");
    const std::vector<std::string> bodies = downloadChains(base);
    logger::info("OK.");
    NewChain chain;
    logger::info("Fusion des certificats.");
    chain.bundle = mergeLogged(bodies, anchors, now);
    logger::info("OK.");
    logger::info("Conversion P7B => CRT.");
    chain.certificates = bundleCertificatesPem(chain.bundle);
    logger::info("OK.");
    return chain;
}

// With a backoff, a publication that failed or was refused within its pause is not asked again: the pause
// is told instead. Whatever fails from the download to the conversion starts a pause.
NewChain fetchChain(const std::string& base, const sslpp::TrustStore& anchors, std::time_t now,
                    DownloadBackoff* backoff)
{
    if (!backoff)
        return fetchChain(base, anchors, now);
    if (const auto pending = backoff->pending(base, core::now())) {
        logger::warn("Téléchargement des certificats remis à plus tard après un échec (nouvel essai dans {} s).",
                     pending->left.count());
        throw DownloadError(pendingText(*pending));
    }
    try {
        NewChain chain = fetchChain(base, anchors, now);
        backoff->succeeded();
        return chain;
    } catch (const std::exception& e) {
        backoff->failed(base, e.what(), core::now());
        throw;
    }
}

// Both files made whole beside the chain before any is replaced, so that a failure leaves the installed
// chain as it was. Only a regular file is a chain worth keeping as the backup; anything else in its place
// is simply replaced.
void install(const CaChainFiles& files, const NewChain& chain)
{
    NewFile newBundle(files.bundle, chain.bundle);
    NewFile newCertificates(files.certificates, chain.certificates);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(files.bundle)))
        std::filesystem::rename(files.bundle, files.backup);
    newBundle.moveInPlace();
    newCertificates.moveInPlace();
}

// Renews the chain when it must be.
void update(const std::filesystem::path& caPath, DownloadBackoff* backoff)
{
    logger::info("Vérification des certificats CA IGC");
    const CaChainFiles files = caChainFiles(caPath);
    const std::time_t now = std::chrono::system_clock::to_time_t(core::now());
    if (!needsRenewal(files, now))
        return;

    // The download travels over plain HTTP: only what verifies up to an anchor from elsewhere is installed.
    const auto anchorCertificates = trustAnchors(shippedRoots(files.roots), installedBundle(files.bundle, false));
    if (anchorCertificates.empty())
        throw std::runtime_error(kNoAnchorText);
    const sslpp::TrustStore anchors(anchorCertificates);
    install(files, fetchChain(pkiBaseUrl(), anchors, now, backoff));
}

} // namespace

void updateCertificates(const std::filesystem::path& caPath) { update(caPath, nullptr); }

void updateCertificates(const std::filesystem::path& caPath, DownloadBackoff& backoff) { update(caPath, &backoff); }

} // namespace certificates

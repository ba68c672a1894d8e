/*
 * Reads PEM PKCS#7 bundles through sslpp and decides which of their certificates may be installed.
 * mergeBundles works in two passes. The first reads each body, keeps its distinct authorities and
 * gathers every authority of every body once into a pool. After the size limit is checked, the
 * second verifies each body's authorities against the anchors through that pool, and keeps those
 * of the verified bodies once, in body order, as the new bundle.
 */
#include "certificates/ca_chain_bundle.h"

#include "sslpp/src/errors.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>

namespace certificates {

namespace {

std::vector<sslpp::Certificate> selfSigned(const std::vector<sslpp::Certificate>& certificates)
{
    std::vector<sslpp::Certificate> roots;
    for (const sslpp::Certificate& certificate : certificates) {
        if (certificate.selfSigned())
            roots.push_back(certificate.share());
    }
    return roots;
}

// The first certificate that does not verify, with the reason; none when all do.
std::optional<std::string> untrustedCertificate(const std::vector<sslpp::Certificate>& certificates,
                                                const sslpp::TrustStore& anchors,
                                                const std::vector<sslpp::Certificate>& pool, std::time_t now)
{
    for (const sslpp::Certificate& certificate : certificates) {
        // Stops at the first failure: one authority that does not chain up refuses the whole body.
        if (const auto reason = anchors.verify(certificate, pool, now))
            return fmt::format("{}: {}", certificate.subjectName().oneLine(), *reason);
    }
    return std::nullopt;
}

using Der = std::vector<std::uint8_t>;

// Any strict order serves to keep each certificate once: the shorter first, then byte by byte. (The
// vectors' own order makes GCC 12 warn, at -O3, of a memcmp bound it cannot prove.)
struct DerOrder {
    bool operator()(const Der& a, const Der& b) const
    {
        // Equal contents compare equal both ways, so the set keeps one of them; a 3-byte encoding
        // sorts before any 4-byte one whatever its bytes.
        if (a.size() != b.size())
            return a.size() < b.size();
        return std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
};
using DerSet = std::set<Der, DerOrder>;

// A body's authorities, each once; what is left out is counted in `merged`.
std::vector<sslpp::Certificate> distinctAuthorities(const sslpp::Pkcs7& body, MergedBundles& merged)
{
    std::vector<sslpp::Certificate> kept;
    DerSet seen;
    for (sslpp::Certificate& certificate : body.certificates()) {
        // Within one body, a non-authority is recorded by its subject, a second copy of an
        // authority is counted, and only first copies are kept.
        if (!certificate.authority())
            merged.notAuthorities.push_back(certificate.subjectName().oneLine());
        else if (!seen.insert(certificate.der()).second)
            ++merged.duplicates;
        else
            kept.push_back(std::move(certificate));
    }
    return kept;
}

} // namespace

bool bundleIsCurrent(const sslpp::Pkcs7& bundle, std::time_t now)
{
    for (const sslpp::Certificate& certificate : bundle.certificates()) {
        // An empty bundle passes here, while holdsAuthority refuses it.
        if (!certificate.validAt(now))
            return false;
    }
    return true;
}

bool holdsAuthority(const sslpp::Pkcs7& bundle)
{
    for (const sslpp::Certificate& certificate : bundle.certificates()) {
        if (certificate.authority())
            return true;
    }
    return false;
}

std::vector<sslpp::Certificate> trustAnchors(const std::optional<std::string>& rootsFile,
                                             const std::optional<std::string>& installedBundle)
{
    // A roots file wins even if it yields no certificate; the installed bundle is then not
    // consulted.
    if (rootsFile)
        return sslpp::Certificate::allFromPem(*rootsFile);
    if (!installedBundle)
        return {};
    const auto bundle = sslpp::Pkcs7::fromPem(*installedBundle);
    // Whatever errors the read left are taken and dropped: an unreadable installed bundle gives no
    // anchors rather than an error.
    sslpp::takeErrors();
    return bundle ? selfSigned(bundle->certificates()) : std::vector<sslpp::Certificate>{};
}

MergedBundles mergeBundles(const std::vector<std::string>& bodies, const sslpp::TrustStore& anchors, std::time_t now)
{
    MergedBundles merged;
    // Each body's authorities once, and all of them once as the pool the chains are built through.
    std::vector<std::optional<std::vector<sslpp::Certificate>>> read;
    std::vector<sslpp::Certificate> pool;
    DerSet pooled;
    for (const std::string& body : bodies) {
        const auto bundle = sslpp::Pkcs7::fromPem(body);
        sslpp::takeErrors();
        // One entry per body, left empty for a body that does not read, keeps read aligned with
        // bodies and so the outcomes in body order.
        read.emplace_back();
        if (!bundle)
            continue;
        read.back() = distinctAuthorities(*bundle, merged);
        // Authorities of a body that is later refused still enter the pool, where they can
        // complete another body's chain.
        for (const sslpp::Certificate& certificate : *read.back()) {
            if (pooled.insert(certificate.der()).second)
                pool.push_back(certificate.share());
        }
    }
    // Checked before any verification: a hostile server's thousands of certificates cost no chain building.
    if (pool.size() > kMaxChainCertificates)
        throw std::runtime_error(fmt::format("Mise à jour des certificats CA IGC impossible : les fichiers "
                                             "téléchargés comptent {} autorités de certification, plus que les {} "
                                             "admises.",
                                             pool.size(), kMaxChainCertificates));

    std::vector<sslpp::Certificate> installed;
    DerSet kept;
    for (const auto& certificates : read) {
        // Its kind stays unreadable when the body did not read.
        BodyOutcome& outcome = merged.bodies.emplace_back();
        if (!certificates)
            continue;
        if (certificates->empty()) {
            outcome.kind = BodyOutcome::Kind::noAuthority;
            continue;
        }
        if (auto reason = untrustedCertificate(*certificates, anchors, pool, now)) {
            outcome.kind = BodyOutcome::Kind::untrusted;
            outcome.reason = std::move(*reason);
            continue;
        }
        outcome.kind = BodyOutcome::Kind::merged;
        ++merged.loaded;
        for (const sslpp::Certificate& certificate : *certificates) {
            // An authority already installed from an earlier body is counted as a duplicate: two
            // bodies that share a root put it in once.
            if (kept.insert(certificate.der()).second)
                installed.push_back(certificate.share());
            else
                ++merged.duplicates;
        }
    }
    if (merged.loaded > 0)
        merged.pem = sslpp::Pkcs7::bundle(installed).pem();
    return merged;
}

std::string bundleCertificatesPem(std::string_view bundlePem)
{
    const auto bundle = sslpp::Pkcs7::fromPem(bundlePem);
    sslpp::takeErrors();
    if (!bundle)
        throw std::runtime_error("Failed parse PEM PKCS7");
    std::string pem;
    // The blocks are joined with nothing added between them, in the bundle's order.
    for (const sslpp::Certificate& certificate : bundle->certificates())
        pem += certificate.pem();
    return pem;
}

} // namespace certificates

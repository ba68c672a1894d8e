#include "certificates/ca_chain_bundle.h"

#include "sslpp/src/errors.h"

#include <fmt/format.h>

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

// The first certificate of the body that does not verify, with the reason; none when all do.
std::optional<std::string> untrustedCertificate(const sslpp::Pkcs7& body, const sslpp::TrustStore& anchors,
                                                const std::vector<sslpp::Certificate>& pool, std::time_t now)
{
    for (const sslpp::Certificate& certificate : body.certificates()) {
        if (const auto reason = anchors.verify(certificate, pool, now))
            return fmt::format("{}: {}", certificate.subjectName().oneLine(), *reason);
    }
    return std::nullopt;
}

} // namespace

bool bundleIsCurrent(const sslpp::Pkcs7& bundle, std::time_t now)
{
    for (const sslpp::Certificate& certificate : bundle.certificates()) {
        if (!certificate.validAt(now))
            return false;
    }
    return true;
}

std::vector<sslpp::Certificate> trustAnchors(const std::optional<std::string>& rootsFile,
                                             const std::optional<std::string>& installedBundle)
{
    if (rootsFile)
        return sslpp::Certificate::allFromPem(*rootsFile);
    if (!installedBundle)
        return {};
    const auto bundle = sslpp::Pkcs7::fromPem(*installedBundle);
    sslpp::takeErrors();
    return bundle ? selfSigned(bundle->certificates()) : std::vector<sslpp::Certificate>{};
}

MergedBundles mergeBundles(const std::vector<std::string>& bodies, const sslpp::TrustStore& anchors, std::time_t now)
{
    std::vector<std::optional<sslpp::Pkcs7>> read;
    std::vector<sslpp::Certificate> pool;
    for (const std::string& body : bodies) {
        read.push_back(sslpp::Pkcs7::fromPem(body));
        sslpp::takeErrors();
        if (read.back()) {
            for (sslpp::Certificate& certificate : read.back()->certificates())
                pool.push_back(std::move(certificate));
        }
    }

    MergedBundles merged;
    std::optional<sslpp::Pkcs7> base;
    for (std::optional<sslpp::Pkcs7>& body : read) {
        BodyOutcome& outcome = merged.bodies.emplace_back();
        if (!body)
            continue;
        if (auto reason = untrustedCertificate(*body, anchors, pool, now)) {
            outcome.kind = BodyOutcome::Kind::untrusted;
            outcome.reason = std::move(*reason);
            continue;
        }
        outcome.kind = BodyOutcome::Kind::merged;
        ++merged.loaded;
        if (!base) {
            base = std::move(body);
            continue;
        }
        for (const sslpp::Certificate& certificate : body->certificates())
            base->addCertificate(certificate);
    }
    if (base)
        merged.pem = base->pem();
    return merged;
}

std::string bundleCertificatesPem(std::string_view bundlePem)
{
    const auto bundle = sslpp::Pkcs7::fromPem(bundlePem);
    sslpp::takeErrors();
    if (!bundle)
        throw std::runtime_error("Failed parse PEM PKCS7");
    std::string pem;
    for (const sslpp::Certificate& certificate : bundle->certificates())
        pem += certificate.pem();
    return pem;
}

} // namespace certificates

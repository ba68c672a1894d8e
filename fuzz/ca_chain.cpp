// Downloaded CA bundles, separated in the input by lines "--": each is read as a PEM PKCS#7, they are
// merged against the trust anchor of the test certificate, and the merge is converted to PEM blocks.
#include "fuzz/target.h"

#include "certificates/ca_chain_bundle.h"

#include <stdexcept>

KAVO_FUZZ_TARGET("ca_chain")(const std::uint8_t* data, std::size_t size)
{
    static const sslpp::TrustStore anchors(
        sslpp::Certificate::allFromPem(fuzz::sourceFile("tests/data/cps_signature_certificate.pem")));
    constexpr std::time_t kNow = 1769846709; // 2026-01-31

    std::vector<std::string> bodies;
    for (const std::string_view body : fuzz::split(fuzz::text(data, size), "\n--\n"))
        bodies.emplace_back(body);
    for (const std::string& body : bodies)
        if (const auto bundle = sslpp::Pkcs7::fromPem(body))
            (void)certificates::bundleIsCurrent(*bundle, kNow);
    const certificates::MergedBundles merged = certificates::mergeBundles(bodies, anchors, kNow);
    if (merged.pem)
        (void)certificates::bundleCertificatesPem(*merged.pem);
    try {
        (void)certificates::bundleCertificatesPem(bodies.front());
    } catch (const std::runtime_error&) {
        // Not a bundle: the update reports it.
    }
    return 0;
}

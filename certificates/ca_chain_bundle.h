#pragma once
// The CA chain's content, apart from files and downloads: whether a bundle is still current, the trust
// anchors a download is checked against, the merge of the downloaded bundles and their conversion to the
// PEM certificates libcurl reads. The time is handed in.

#include "sslpp/src/pkcs7.h"
#include "sslpp/src/trust_store.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace certificates {

// The health PKI's two chains hold a few dozen authorities at most: a chain with more is refused.
inline constexpr std::size_t kMaxChainCertificates = 100;
// The installed bundle holds at most those as PEM; a larger file is no chain this plug-in wrote.
inline constexpr std::size_t kMaxBundleBytes = 2 * 1024 * 1024;

// Every certificate of the bundle valid at `now` (a bundle without certificates counts as current).
bool bundleIsCurrent(const sslpp::Pkcs7& bundle, std::time_t now);
// Whether the bundle holds a certification authority: a chain without one verifies no server, and has
// nothing that could ever expire and call for a renewal.
bool holdsAuthority(const sslpp::Pkcs7& bundle);

// What a downloaded certificate must chain up to: the certificates of the roots file when there is one,
// otherwise the self-signed certificates of the bundle already installed. Neither may have come over the
// download's plain-HTTP channel.
std::vector<sslpp::Certificate> trustAnchors(const std::optional<std::string>& rootsFile,
                                             const std::optional<std::string>& installedBundle);

struct BodyOutcome {
    // noAuthority: it reads, but holds no certification authority (nothing at all, or a server's certificate)
    enum class Kind { merged, unreadable, untrusted, noAuthority };
    Kind kind = Kind::unreadable;
    std::string reason; // untrusted: the certificate and OpenSSL's reason
};

struct MergedBundles {
    std::vector<BodyOutcome> bodies;         // one per body, in order
    std::size_t loaded = 0;                  // bodies merged
    std::optional<std::string> pem;          // the merged PEM PKCS#7; none when no body was merged
    std::size_t duplicates = 0;              // certificates left out as copies of one already there
    std::vector<std::string> notAuthorities; // subjects of the certificates left out as no authority
};

// The certificates of every body that reads as PEM PKCS#7 and whose authorities all verify, in body
// order, each once: copies are left out, and so are certificates that are no authority (a server's, a
// person's), which have no place in a CA file. A body that does not read, holds no authority, or holds an
// authority that does not verify at `now` up to `anchors` (through the authorities of all bodies read), is
// left out: without a body merged there is no PEM, so an empty chain is never installed. Throws
// std::runtime_error when the bodies hold more than kMaxChainCertificates distinct authorities.
MergedBundles mergeBundles(const std::vector<std::string>& bodies, const sslpp::TrustStore& anchors, std::time_t now);

// The certificates of a PEM PKCS#7 text as concatenated PEM blocks, in order; throws std::runtime_error
// when the text does not read.
std::string bundleCertificatesPem(std::string_view bundlePem);

} // namespace certificates

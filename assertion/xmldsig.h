/*
 * Namespace and algorithm URIs for the enveloped signature (exclusive canonicalisation, RSA-SHA256
 * signing, SHA-256 digests, the enveloped transform), shared as constants through this header.
 */
#pragma once
// The W3C identifiers of the enveloped XML signature.

namespace assertion::xmldsig {

inline constexpr const char* kNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kExclusiveC14N = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr const char* kEnvelopedSignature = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

} // namespace assertion::xmldsig

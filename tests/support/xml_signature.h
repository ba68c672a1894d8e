#pragma once
// Independent checks of enveloped XML signatures: xmlsec1 verifies them, libxml2 (xmllint) canonicalises
// what they cover, OpenSSL checks a signature value against a certificate's key.

#include "tests/support/process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// xmlsec1 --verify of a signed file, with the ID attribute of Assertion elements registered, after the
// given options (the key, e.g. "--pubkey-cert-pem" FILE, and any others).
ProcessResult xmlsecVerify(const std::filesystem::path& signedFile, const std::vector<std::string>& options);
// Whether xmlsec1 said that the signature and its reference are good.
bool xmlsecVerified(const ProcessResult& result);

// A buffer of the debug print of xmlsec1 --store-signatures --print-debug, e.g. "PreSigned data" (the
// canonical SignedInfo that was checked); "<no TITLE>" when absent.
std::string xmlsecDebugBuffer(const std::string& debug, const std::string& title);

// The signed text with its Signature element cut out, nothing else of it changed; empty without one.
std::string withoutSignature(const std::string& signedText);

// Base64 of the SHA-256 of libxml2's exclusive canonical form (xmllint --exc-c14n) of an XML file.
std::string libxml2ExcC14nDigest(const std::filesystem::path& file);

// What xmllint says against OASIS's SAML 2.0 assertion schema (Debian's opensaml-schemas, the schemas it
// imports found through tests/data/saml-schema-catalog.xml, no network): exit code 0 when valid.
ProcessResult samlSchemaCheck(const std::filesystem::path& file);

// Whether `signatureBase64` is an RSA-SHA256 (PKCS #1 v1.5) signature of `data` by the key of the
// certificate in the PEM file.
bool signedByCertificateKey(const std::filesystem::path& certificatePem, const std::string& data,
                            const std::string& signatureBase64);

} // namespace testing_support

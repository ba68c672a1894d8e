/*
 * Wraps outside tools for signature tests. xmllint checks a file against the SAML assertion schema
 * and canonicalises it for a SHA-256 digest. xmlsec1 verifies an enveloped signature, and its
 * output and debug buffers are read back as text. OpenSSL checks an RSA signature against a
 * certificate's key. The tools run through runProcess, and only its exit code and output streams
 * are used; the two base64 helpers carry bytes between OpenSSL and text.
 */
#include "tests/support/xml_signature.h"

#include "tests/support/host_runner.h"
#include "tests/support/rsa_signature.h"
#include "tests/support/temp_dir.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace testing_support {

namespace {

std::string base64(const unsigned char* bytes, size_t size)
{
    // Base64 needs 4 characters per 3 bytes, rounded up: the 32 bytes of a SHA-256 digest take 4 *
    // 11 = 44 characters; the resize keeps the count the encoder returns.
    std::string text(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
    text.resize(static_cast<size_t>(written));
    return text;
}

std::vector<unsigned char> fromBase64(const std::string& text)
{
    // Room for 3 bytes per 4 characters plus slack: 44 characters give 36 bytes.
    std::vector<unsigned char> bytes(3 * (text.size() / 4) + 3);
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    // A length that is not a multiple of 4 is refused even when decoding succeeded; an empty
    // vector then stands for bad text.
    if (decoded < 0 || text.size() % 4 != 0)
        return {};
    size_t size = static_cast<size_t>(decoded);
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (auto c = text.rbegin(); c != text.rend() && *c == '=' && size > 0; ++c)
        --size;
    // For a 44-character digest ending in one '=', the 33 decoded bytes are cut to 32.
    bytes.resize(size);
    return bytes;
}

} // namespace

ProcessResult samlSchemaCheck(const std::filesystem::path& file)
{
    const auto catalog = sourceDir() / "tests" / "data" / "saml-schema-catalog.xml";
    // env sets XML_CATALOG_FILES so that xmllint finds the imported schemas through the test
    // catalog, --nonet keeps it off the network, and --noout prints no document.
    return runProcess({"env", "XML_CATALOG_FILES=" + catalog.string(), "xmllint", "--nonet", "--noout", "--schema",
                       "/usr/share/xml/opensaml/saml-schema-assertion-2.0.xsd", file.string()});
}

ProcessResult xmlsecVerify(const std::filesystem::path& signedFile, const std::vector<std::string>& options)
{
    // Registering ID as the Assertion's ID attribute lets xmlsec1 resolve a Reference URI such as
    // #_abc; the options come next and the file comes last.
    std::vector<std::string> command{"xmlsec1", "--verify", "--id-attr:ID", "Assertion"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(signedFile.string());
    return runProcess(command);
}

bool xmlsecVerified(const ProcessResult& result)
{
    // Exit code 0 alone is not enough: standard error must also report the one reference as good.
    return result.exitCode == 0 && result.err.find("SignedInfo References (ok/all): 1/1") != std::string::npos;
}

std::string xmlsecDebugBuffer(const std::string& debug, const std::string& title)
{
    const std::string start = "== " + title + " - start buffer:\n";
    const std::string end = "\n== " + title + " - end buffer";
    const auto from = debug.find(start);
    // The end marker is searched only after the start, so an earlier end marker does not match; if
    // the start is missing, both finds miss.
    const auto to = debug.find(end, from);
    if (from == std::string::npos || to == std::string::npos)
        return "<no " + title + ">";
    return debug.substr(from + start.size(), to - from - start.size());
}

std::string withoutSignature(const std::string& signedText)
{
    constexpr std::string_view kEnd = "</Signature>";
    // Only a Signature written with a default xmlns attribute is found; the cut runs from it to
    // the first </Signature> after it.
    const auto from = signedText.find("<Signature xmlns=");
    const auto to = signedText.find(kEnd, from);
    if (from == std::string::npos || to == std::string::npos)
        return {};
    return signedText.substr(0, from) + signedText.substr(to + kEnd.size());
}

std::string libxml2ExcC14nDigest(const std::filesystem::path& file)
{
    // The canonical form is read from standard output and hashed unchanged.
    const ProcessResult canonical = runProcess({"xmllint", "--exc-c14n", file.string()});
    if (canonical.exitCode != 0)
        throw std::runtime_error("xmllint --exc-c14n failed: " + canonical.err);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(canonical.out.data(), canonical.out.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return base64(digest, length);
}

bool signedByCertificateKey(const std::filesystem::path& certificatePem, const std::string& data,
                            const std::string& signatureBase64)
{
    const X509Owner certificate = certificateFromPem(readFile(certificatePem));
    if (!certificate)
        throw std::runtime_error("cannot read the certificate " + certificatePem.string());
    // Base64 that does not decode reaches the check as an empty signature.
    return verifiesSha256Rsa(certificate.get(), bytesOf(data), fromBase64(signatureBase64));
}

} // namespace testing_support

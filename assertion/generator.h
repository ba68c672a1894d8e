#pragma once
// The professional's SAML 2.0 assertion, built from the holder's signature certificate and signed with an
// enveloped XML signature, both given by its signer (the card: cardSigner in assertion/signer.h).

#include "assertion/signer.h"
#include "sslpp/src/x509_certificate.h"

#include <pugixml.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace assertion {

class Generator {
public:
    explicit Generator(Signer signer) : signer_(std::move(signer)) {}
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    // Reads the signer's certificate, then builds the assertion: the plug-in's own one for an empty
    // template, otherwise the template with "~~CodeSpecialite~~" replaced and the Issuer's subject name
    // added. std::runtime_error "Failed parse DER" when the signer gives no certificate that can be read.
    void build(const std::string& templateText);
    // Throws PluginException unless the template holds an element to sign (a comment or plain text would
    // be signed empty).
    static void checkTemplate(std::string_view templateText);
    // Lets go of the card: building then fails and the signature value stays empty.
    void releaseSession() { signer_ = Signer(); }
    // Base64 of the signer's signature of canonicalSignedInfo(); empty when the card is gone.
    std::string signatureValue();

    // Adds the enveloped signature (after the Issuer) over the assertion as it stands.
    void sign();
    // The whole document without indentation, line breaks or XML declaration.
    std::string serialize() const;

    pugi::xml_document& document() { return document_; }
    const pugi::xml_document& document() const { return document_; }
    pugi::xml_node issuer() const { return issuer_; }
    const std::string& id() const { return id_; }
    // A template root's namespace prefix with its colon ("saml2:"), empty without one.
    const std::string& prefix() const { return prefix_; }
    const sslpp::Certificate& certificate() const { return certificate_; }
    const std::string& certificateBase64() const { return certificateBase64_; }
    // The exact text the signature covers, kept by sign().
    const std::string& canonicalSignedInfo() const { return signedInfo_; }

private:
    // Keeps the card's certificate; std::runtime_error "Failed parse DER" when the bytes are none.
    void loadCertificate(std::span<const std::uint8_t> der);
    void buildOwn(const std::string& issueInstant);
    void buildFromTemplate(std::string templateText);
    // The Issuer's text: the certificate's subject as "C=FR+O=...+CN=...".
    std::string subjectText() const;

    Signer signer_;
    pugi::xml_document document_;
    pugi::xml_node issuer_;
    std::string id_;
    std::string prefix_;
    sslpp::Certificate certificate_;
    std::string certificateBase64_;
    std::string signedInfo_;
};

} // namespace assertion

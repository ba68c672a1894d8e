#pragma once
// The professional's SAML 2.0 assertion, built from the signature certificate of a card and signed
// with an enveloped XML signature. A subclass brings the card: it reads the certificate (loadCertificate)
// before building and signs the canonical SignedInfo text (signatureValue).

#include "sslpp/src/x509_certificate.h"

#include <pugixml.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace assertion {

class Generator {
public:
    Generator() = default;
    virtual ~Generator() = default;
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    // Builds the assertion: the plug-in's own one for an empty template, otherwise the template with
    // "~~CodeSpecialite~~" replaced and the Issuer's subject name added. Needs a loaded certificate.
    virtual void build(const std::string& templateText);
    // Throws PluginException unless the template holds an element to sign (a comment or plain text would
    // be signed empty).
    static void checkTemplate(std::string_view templateText);
    // Lets go of the card session the subclass holds.
    virtual void releaseSession() = 0;
    // Base64 of the card's signature of canonicalSignedInfo(); empty when the card is gone.
    virtual std::string signatureValue() = 0;
    // The prefixes to canonicalise inclusively; the cards supported sign with none.
    virtual std::string inclusivePrefixes() const = 0;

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

protected:
    // Keeps the card's certificate; std::runtime_error "Failed parse DER" when the bytes are none.
    void loadCertificate(std::span<const std::uint8_t> der);

private:
    void buildOwn(const std::string& issueInstant);
    void buildFromTemplate(std::string templateText);
    // The Issuer's text: the certificate's subject as "C=FR+O=...+CN=...".
    std::string subjectText() const;

    pugi::xml_document document_;
    pugi::xml_node issuer_;
    std::string id_;
    std::string prefix_;
    sslpp::Certificate certificate_;
    std::string certificateBase64_;
    std::string signedInfo_;
};

} // namespace assertion

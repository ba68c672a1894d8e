/*
 * Builds the assertion tree that Generator later signs. build() reads the signer's certificate,
 * clears what an earlier build left, then either creates the plug-in's own Assertion or loads the
 * host's template. Both paths set issuer_, after which sign() inserts the Signature, and id_,
 * which the Reference points at.
 */
#include "assertion/generator.h"

#include "assertion/health_extensions.h"
#include "assertion/state.h"
#include "core/plugin_exception.h"
#include "core/seams.h"
#include "utils/time.h"
#include "xml/names.h"

#include <openssl/obj_mac.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace assertion {

namespace {

// The template marker that the certificate's specialty code replaces; it stays in the text when
// the certificate has no code.
constexpr std::string_view kSpecialtyMarker = "~~CodeSpecialite~~";

// In one pass: replacing in place moves the rest of the text at every marker.
std::string replaceAll(std::string_view text, std::string_view marker, std::string_view value)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Each marker found copies the text since the last one, then the value: "A~~CodeSpecialite~~B"
    // with "40" appends "A" and "40", from moves to "B", and the final append gives "A40B".
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, from)) {
        out.append(text, from, at - from).append(value);
        from = at + marker.size();
    }
    return out.append(text, from);
}

// "saml2:" for a root named "saml2:Assertion", "" for a name without a prefix. The name is the host's
// text: split at the colon, never matched by a back-tracking expression.
std::string rootPrefix(std::string_view rootName)
{
    const std::string_view prefix = xml::prefixOf(rootName);
    return prefix.empty() ? std::string() : std::string(prefix) + ":";
}

} // namespace

void Generator::loadCertificate(std::span<const std::uint8_t> der)
{
    const DecodedCertificate& decoded = decodedCertificate(der);
    certificate_ = decoded.certificate.share();
    certificateBase64_ = decoded.base64;
}

std::string Generator::subjectText() const { return certificate_.subjectName().oneLine(); }

void Generator::build(const std::string& templateText)
{
    // A Signer without a certificate callable, as after releaseSession, gives empty bytes, and
    // loadCertificate then throws.
    loadCertificate(signer_.certificate ? signer_.certificate() : Bytes());
    // Every field of an earlier build is cleared, so a rebuilt Generator keeps no stale Issuer,
    // prefix or SignedInfo.
    document_.reset();
    issuer_ = pugi::xml_node();
    prefix_.clear();
    signedInfo_.clear();
    // Only the own assertion uses it; a template keeps whatever IssueInstant it carries.
    const std::string issueInstant = utils::utcSecondsText(core::now());
    if (templateText.empty())
        buildOwn(issueInstant);
    else
        buildFromTemplate(templateText);
}

void Generator::buildOwn(const std::string& issueInstant)
{
    // Named first: GCC 12 misreads `"_" + core::newUuid()` as an overlapping copy at -O3.
    const std::string uuid = core::newUuid();
    // The leading underscore keeps the ID from starting with a digit, which a UUID may do.
    id_ = "_" + uuid;
    pugi::xml_node root = document_.append_child("Assertion");
    root.append_attribute("xmlns").set_value("urn:oasis:names:tc:SAML:2.0:assertion");
    root.append_attribute("ID").set_value(id_.c_str());
    root.append_attribute("IssueInstant").set_value(issueInstant.c_str());
    root.append_attribute("Version").set_value("2.0");

    issuer_ = root.append_child("Issuer");
    issuer_.append_attribute("Format").set_value("urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName");
    issuer_.text().set(subjectText().c_str());

    pugi::xml_node nameId = root.append_child("Subject").append_child("NameID");
    // The qualifier is left out when the certificate has no recognised card type.
    if (const auto type = cardType(certificate_))
        nameId.append_attribute("NameQualifier").set_value(type->c_str());
    // The NameID text is the certificate issuer's common name, not the subject's; it stays empty
    // without one.
    if (const auto commonName = certificate_.issuerName().textByNid(NID_commonName))
        nameId.text().set(commonName->c_str());
}

void Generator::checkTemplate(std::string_view templateText)
{
    pugi::xml_document document;
    document.load_buffer(templateText.data(), templateText.size());
    if (!document.document_element())
        throw PluginException("Modèle d'assertion invalide : aucun élément XML à signer.", -1);
}

void Generator::buildFromTemplate(std::string templateText)
{
    if (templateText.size() >= kSpecialtyMarker.size() && templateText.find(kSpecialtyMarker) != std::string::npos) {
        if (const auto code = specialtyCode(certificate_))
            templateText = replaceAll(templateText, kSpecialtyMarker, *code);
    }
    document_.load_buffer(templateText.data(), templateText.size());

    pugi::xml_node root = document_.document_element();
    // A template that gives no element fails the same check again, which throws, so root is never
    // null below.
    if (!root)
        checkTemplate(templateText);
    // The Issuer is looked up under the root's prefix: "saml2:Assertion" finds or gets
    // "saml2:Issuer".
    prefix_ = rootPrefix(root.name());
    const std::string issuerName = prefix_ + "Issuer";
    issuer_ = root.child(issuerName.c_str());
    if (!issuer_)
        issuer_ = root.append_child(issuerName.c_str());
    issuer_.append_child(pugi::node_pcdata).set_value(subjectText().c_str());
    // The Reference URI uses this ID; a root without an ID attribute gives an empty one.
    id_ = root.attribute("ID").value();
}

std::string Generator::serialize() const
{
    std::ostringstream out;
    document_.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace assertion

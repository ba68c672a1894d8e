// The enveloped XML signature of the assertion: exclusive canonical form, SHA-256 digest, RSA-SHA256
// signature by the signer, and the signing certificate in KeyInfo.

#include "assertion/digest.h"
#include "assertion/generator.h"
#include "assertion/xmldsig.h"
#include "utils/encoding.h"
#include "xml/exc_c14n.h"

#include <sstream>

namespace assertion {

namespace {

std::string printRaw(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The digest covers the assertion before the Signature exists, which is what the enveloped-signature
// transform leaves to the verifier.
std::string digestValue(const pugi::xml_document& document)
{
    xml::ExcC14N canonicaliser;
    canonicaliser.load(printRaw(document));
    return utils::encodeBase64(sha256(canonicaliser.canonicalize("", pugi::format_raw)));
}

void appendAlgorithm(pugi::xml_node parent, const char* name, const char* algorithm)
{
    parent.append_child(name).append_attribute("Algorithm").set_value(algorithm);
}

pugi::xml_node appendSignedInfo(pugi::xml_node signature, const std::string& id, const std::string& digest)
{
    pugi::xml_node signedInfo = signature.append_child("SignedInfo");
    appendAlgorithm(signedInfo, "CanonicalizationMethod", xmldsig::kExclusiveC14N);
    appendAlgorithm(signedInfo, "SignatureMethod", xmldsig::kRsaSha256);
    pugi::xml_node reference = signedInfo.append_child("Reference");
    reference.append_attribute("URI").set_value(("#" + id).c_str());
    pugi::xml_node transforms = reference.append_child("Transforms");
    appendAlgorithm(transforms, "Transform", xmldsig::kEnvelopedSignature);
    appendAlgorithm(transforms, "Transform", xmldsig::kExclusiveC14N);
    appendAlgorithm(reference, "DigestMethod", xmldsig::kSha256);
    reference.append_child("DigestValue").text().set(digest.c_str());
    return signedInfo;
}

// The canonical form of SignedInfo as a verifier computes it inside the Signature: the namespace it
// inherits written on it, and every element with a start and an end tag.
std::string canonicalSignedInfoText(const pugi::xml_node& signedInfo)
{
    pugi::xml_document copy;
    pugi::xml_node root = copy.append_copy(signedInfo);
    root.append_attribute("xmlns").set_value(xmldsig::kNamespace);
    for (const char* path : {"CanonicalizationMethod", "SignatureMethod", "Reference/DigestMethod",
                             "Reference/Transforms/Transform"}) {
        for (const pugi::xpath_node& found : root.select_nodes(path))
            found.node().append_child(pugi::node_pcdata);
    }
    return printRaw(copy);
}

} // namespace

std::string Generator::signatureValue()
{
    if (!signer_.sign)
        return {};
    const auto text = std::span(reinterpret_cast<const unsigned char*>(signedInfo_.data()), signedInfo_.size());
    return utils::encodeBase64(signer_.sign(text));
}

void Generator::sign()
{
    const std::string digest = digestValue(document_);

    pugi::xml_node root = document_.document_element();
    pugi::xml_node signature = root.insert_child_after("Signature", issuer_);
    signature.append_attribute("xmlns").set_value(xmldsig::kNamespace);
    const pugi::xml_node signedInfo = appendSignedInfo(signature, id_, digest);

    signedInfo_ = canonicalSignedInfoText(signedInfo);
    signature.append_child("SignatureValue").text().set(signatureValue().c_str());
    signature.append_child("KeyInfo").append_child("X509Data").append_child("X509Certificate").text().set(
        certificateBase64_.c_str());
}

} // namespace assertion

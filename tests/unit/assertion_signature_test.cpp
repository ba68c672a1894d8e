// Signed assertions checked by independent tools: xmlsec1 verifies them, libxml2 (xmllint) recomputes
// the digest, and the SignedInfo text that was signed is the one xmlsec1 canonicalises to check it.

#include "assertion/host_elements.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/xml_signature.h"
#include "tests/unit/pem_signer.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// templateText goes to build(), where empty means the generator's own assertion; extraContent,
// when not empty, is merged into the built document before signing.
struct SignedCase {
    const char* name;
    const char* templateText;
    const char* extraContent;
};

class SignedAssertion : public ::testing::TestWithParam<SignedCase> {
protected:
    // Each case is signed once. The serialized text and the canonical SignedInfo are kept, and the
    // text is written to signed.xml for the external tools. The merge must come before sign(), or
    // the digest would not cover the merged children.
    void SetUp() override
    {
        assertion::Generator generator = pemGenerator(testCertificates().holder, testCertificates().holderKey);
        generator.build(GetParam().templateText);
        // Tests the first character, so an empty extraContent skips the merge.
        if (*GetParam().extraContent)
            assertion::mergeHostElements(generator.document().document_element(), GetParam().extraContent);
        generator.sign();
        signedText_ = generator.serialize();
        signedInfo_ = generator.canonicalSignedInfo();
        writeFile(dir_ / "signed.xml", signedText_);
    }

    // Runs xmlsec1 on signed.xml, trusting only the test CA's PEM; extra options are added after
    // that trust option.
    ProcessResult verify(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> options{"--trusted-pem", testCertificates().ca.string()};
        options.insert(options.end(), extra.begin(), extra.end());
        return xmlsecVerify(dir_ / "signed.xml", options);
    }

    TempDir dir_;
    std::string signedText_;
    std::string signedInfo_;
};

TEST_P(SignedAssertion, VerifiesAtXmlsec)
{
    const ProcessResult result = verify();
    // On failure, xmlsec1's stderr and the signed text are printed to show why.
    EXPECT_TRUE(xmlsecVerified(result)) << result.err << "\n" << signedText_;
}

TEST_P(SignedAssertion, DigestIsLibxml2sOverTheAssertionWithoutItsSignature)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(signedText_.c_str()));
    // The DigestValue is read from the serialized text as it was sent, not from the generator's
    // document.
    const std::string digestValue =
        document.document_element().child("Signature").child("SignedInfo").child("Reference").child_value("DigestValue");

    // Cut out of the text as it was sent, so that nothing else of it changes.
    const std::string unsignedText = withoutSignature(signedText_);
    // An empty result means withoutSignature found nothing to cut; stopping here avoids digesting
    // an empty file.
    ASSERT_FALSE(unsignedText.empty()) << signedText_;
    writeFile(dir_ / "unsigned.xml", unsignedText);
    // The digest matches only when the Signature element was left out of what was digested, and
    // the rest of the assertion was canonicalised exactly as libxml2's exclusive C14N does.
    EXPECT_EQ(libxml2ExcC14nDigest(dir_ / "unsigned.xml"), digestValue);
}

TEST_P(SignedAssertion, SignedInfoTextIsTheCanonicalFormTheVerifierChecks)
{
    // With these options xmlsec1 prints the buffers it worked on; "PreSigned data" is the
    // SignedInfo bytes it canonicalised before checking the signature value.
    const ProcessResult result = verify({"--store-signatures", "--print-debug"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(signedInfo_, xmlsecDebugBuffer(result.out, "PreSigned data"));
    // The canonical SignedInfo declares the xmldsig namespace on itself, since exclusive C14N
    // moves declarations down to the first element that uses them.
    EXPECT_TRUE(signedInfo_.starts_with(R"(<SignedInfo xmlns="http://www.w3.org/2000/09/xmldsig#">)")) << signedInfo_;
    // Canonical XML writes every empty element with an end tag, so a self-closing tag would mean
    // the text was not canonical.
    EXPECT_EQ(signedInfo_.find("/>"), std::string::npos);
}

// The cases cover the generator's own assertion, merged children with escaped text and a root
// attribute, prefixed templates with and without Issuer, and a template with CDATA, character
// references, a comment and a reset default namespace.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignedAssertion,
    ::testing::Values(
        SignedCase{"own_assertion", "", ""},
        SignedCase{"own_assertion_with_merged_children", "",
                   R"(<Assertion Ignored="1"><Subject><SubjectConfirmation Method="urn:oasis:names:tc:SAML:2.0:cm:bearer"/></Subject>)"
                   R"(<Conditions NotBefore="2024-03-01T09:05:07Z" NotOnOrAfter="2024-03-01T10:05:07Z"/>)"
                   R"(<AttributeStatement><Attribute Name="identifiantFacturation"><AttributeValue )"
                   R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
                   R"(xsi:type="xs:string">12 &amp; &lt;34&gt;</AttributeValue></Attribute></AttributeStatement></Assertion>)"},
        SignedCase{"prefixed_template",
                   R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" )"
                   R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
                   R"(ID="_tpl1" IssueInstant="2024-03-01T09:05:07Z" Version="2.0">
  <saml2:Issuer Format="urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName"></saml2:Issuer>
  <saml2:Subject><saml2:NameID>899700001234</saml2:NameID></saml2:Subject>
  <saml2:AttributeStatement><saml2:Attribute Name="specialite">
    <saml2:AttributeValue xsi:type="xs:string">~~CodeSpecialite~~</saml2:AttributeValue>
  </saml2:Attribute></saml2:AttributeStatement>
</saml2:Assertion>)",
                   ""},
        SignedCase{"prefixed_template_without_issuer",
                   R"(<saml2:Assertion Version="2.0" ID="_tpl2" xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion">)"
                   R"(<saml2:Subject/></saml2:Assertion>)",
                   ""},
        SignedCase{"template_with_cdata_references_and_undeclared_default",
                   R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_tpl3" Version="2.0"><Issuer/>)"
                   R"(<Advice><![CDATA[<b>"x" & 'y'</b>]]></Advice>)"
                   R"(<Extra t="a&#9;b&#10;c&#13;" Zed="1" xmlns:z="urn:z" z:a="1" A="2"><!-- note --><Inner xmlns=""><Deep/></Inner></Extra>)"
                   R"(<p:Other xmlns:p="urn:p" xmlns:q="urn:q"><p:Leaf q:v="1">&#13;</p:Leaf></p:Other></Assertion>)",
                   ""}),
    caseName);

} // namespace

// Signed assertions checked by independent tools: xmlsec1 verifies them, libxml2 (xmllint) recomputes
// the digest, and the SignedInfo text that was signed is the one xmlsec1 canonicalises to check it.

#include "assertion/digest.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/unit/pem_generator.h"
#include "utils/encoding.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace testing_support;

// Copies the children of a host's extra content into the assertion, merging elements of the same name.
void mergeChildren(pugi::xml_node assertion, const std::string& extra)
{
    pugi::xml_document parameter;
    parameter.load_string(extra.c_str());
    for (const pugi::xml_node child : parameter.document_element().child("Assertion").children()) {
        if (pugi::xml_node existing = assertion.child(child.name())) {
            for (const pugi::xml_node grandChild : child.children())
                existing.append_copy(grandChild);
        } else {
            assertion.append_copy(child);
        }
    }
}

struct SignedCase {
    const char* name;
    const char* templateText;
    const char* extraContent;
};

class SignedAssertion : public ::testing::TestWithParam<SignedCase> {
protected:
    void SetUp() override
    {
        PemGenerator generator(testCertificates().holder, testCertificates().holderKey);
        generator.build(GetParam().templateText);
        if (*GetParam().extraContent)
            mergeChildren(generator.document().document_element(), GetParam().extraContent);
        generator.sign();
        signedText_ = generator.serialize();
        signedInfo_ = generator.canonicalSignedInfo();
        writeFile(dir_ / "signed.xml", signedText_);
    }

    ProcessResult verify(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> command{"xmlsec1", "--verify"};
        command.insert(command.end(), extra.begin(), extra.end());
        for (const std::string& argument : {std::string("--id-attr:ID"), std::string("Assertion"),
                                            std::string("--trusted-pem"), testCertificates().ca.string(),
                                            (dir_ / "signed.xml").string()})
            command.push_back(argument);
        return runProcess(command);
    }

    // A buffer of xmlsec1's debug print, e.g. "PreSigned data".
    static std::string debugBuffer(const std::string& debug, const std::string& title)
    {
        const std::string start = "== " + title + " - start buffer:\n";
        const std::string end = "\n== " + title + " - end buffer";
        const auto from = debug.find(start);
        const auto to = debug.find(end, from);
        if (from == std::string::npos || to == std::string::npos)
            return "<no " + title + ">";
        return debug.substr(from + start.size(), to - from - start.size());
    }

    TempDir dir_;
    std::string signedText_;
    std::string signedInfo_;
};

TEST_P(SignedAssertion, VerifiesAtXmlsec)
{
    const ProcessResult result = verify();
    EXPECT_EQ(result.exitCode, 0) << result.err << "\n" << signedText_;
    EXPECT_NE(result.err.find("SignedInfo References (ok/all): 1/1"), std::string::npos) << result.err;
}

TEST_P(SignedAssertion, DigestIsLibxml2sOverTheAssertionWithoutItsSignature)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(signedText_.c_str()));
    const std::string digestValue =
        document.document_element().child("Signature").child("SignedInfo").child("Reference").child_value("DigestValue");

    // Cut out of the text as it was sent, so that nothing else of it changes.
    std::string unsignedText = signedText_;
    const auto from = unsignedText.find("<Signature xmlns=");
    const auto to = unsignedText.find("</Signature>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    unsignedText.erase(from, to + std::string_view("</Signature>").size() - from);
    writeFile(dir_ / "unsigned.xml", unsignedText);

    const ProcessResult canonical = runProcess({"xmllint", "--exc-c14n", (dir_ / "unsigned.xml").string()});
    ASSERT_EQ(canonical.exitCode, 0) << canonical.err;
    EXPECT_EQ(utils::encodeBase64(assertion::sha256(canonical.out)), digestValue);
}

TEST_P(SignedAssertion, SignedInfoTextIsTheCanonicalFormTheVerifierChecks)
{
    const ProcessResult result = verify({"--store-signatures", "--print-debug"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(signedInfo_, debugBuffer(result.out, "PreSigned data"));
    EXPECT_TRUE(signedInfo_.starts_with(R"(<SignedInfo xmlns="http://www.w3.org/2000/09/xmldsig#">)")) << signedInfo_;
    EXPECT_EQ(signedInfo_.find("/>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignedAssertion,
    ::testing::Values(
        SignedCase{"own_assertion", "", ""},
        SignedCase{"own_assertion_with_merged_children", "",
                   R"(<Root><Assertion Ignored="1"><Subject><SubjectConfirmation Method="urn:oasis:names:tc:SAML:2.0:cm:bearer"/></Subject>)"
                   R"(<Conditions NotBefore="2024-03-01T09:05:07Z" NotOnOrAfter="2024-03-01T10:05:07Z"/>)"
                   R"(<AttributeStatement><Attribute Name="identifiantFacturation"><AttributeValue )"
                   R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
                   R"(xsi:type="xs:string">12 &amp; &lt;34&gt;</AttributeValue></Attribute></AttributeStatement></Assertion></Root>)"},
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
    [](const auto& info) { return info.param.name; });

} // namespace

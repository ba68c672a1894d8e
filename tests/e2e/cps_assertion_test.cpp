// The professional's signed assertion as the host gets it, from command 10 and from the CPS half of
// command 14, with the test CPS card (SoftHSM2): xmlsec1 verifies it with the card's certificate, libxml2
// recomputes its digest and canonical SignedInfo, OpenSSL checks the card's signature, and its content is
// read back.

#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"
#include "tests/support/xml_signature.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

using testing_support::PrintTo;

using namespace testing_support;

std::vector<std::string> childNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    for (const pugi::xml_node child : node.children())
        names.emplace_back(child.name());
    return names;
}

// The Base64 body of a PEM file on one line: the Base64 of its DER bytes.
std::string pemBody(const std::filesystem::path& file)
{
    std::istringstream in(readFile(file));
    std::string body;
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("-----"))
            body += line;
    return body;
}

// Host elements for command 10: a Subject child to merge, two new elements, and namespace prefixes
// declared on the host's root.
constexpr const char* kHostElements =
    R"(<Assertion Ignored="1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xs="http://www.w3.org/2001/XMLSchema">)"
    R"(<Subject><SubjectConfirmation Method="urn:oasis:names:tc:SAML:2.0:cm:bearer"/></Subject>)"
    R"(<Conditions NotBefore="2024-03-01T09:05:07Z" NotOnOrAfter="2024-03-01T10:05:07Z"/>)"
    R"(<AttributeStatement><Attribute Name="identifiantFacturation">)"
    R"(<AttributeValue xsi:type="xs:string">12 &amp; &lt;34&gt;</AttributeValue></Attribute></AttributeStatement>)"
    R"(</Assertion>)";

// A template of the practice software for command 14, with a prefix and the specialty marker twice.
constexpr const char* kTemplate = R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" )"
                                  R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
                                  R"(xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
                                  R"(ID="_modele1" IssueInstant="2024-03-01T09:05:07Z" Version="2.0">
  <saml2:Issuer Format="urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName"></saml2:Issuer>
  <saml2:Subject><saml2:NameID>899700000001</saml2:NameID></saml2:Subject>
  <saml2:AttributeStatement>
    <saml2:Attribute Name="specialite"><saml2:AttributeValue xsi:type="xs:string">~~CodeSpecialite~~</saml2:AttributeValue></saml2:Attribute>
    <saml2:Attribute Name="rappel"><saml2:AttributeValue xsi:type="xs:string">~~CodeSpecialite~~</saml2:AttributeValue></saml2:Attribute>
  </saml2:AttributeStatement>
</saml2:Assertion>)";

constexpr const char* kTemplateWithoutIssuer =
    R"(<saml2:Assertion Version="2.0" ID="_modele2" xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion">)"
    R"(<saml2:Subject/></saml2:Assertion>)";

// The Vitale half of command 14 (MICA absent: the card counts as present), and how it is answered.
constexpr const char* kVitaleAssertion = R"(<?xml version="1.0"?>
<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_v" Version="2.0">
  <Issuer>X</Issuer>
  <Subject><NameID NameQualifier="VITALE">123456789012</NameID></Subject>
</Assertion>
)";
constexpr const char* kVitaleAnswered =
    R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_v" Version="2.0"><Issuer>X</Issuer>)"
    R"(<Subject><NameID NameQualifier="VITALE">123456789012</NameID></Subject></Assertion>)";

// One test's user profile and copy of the card.
class CardAssertion : public ::testing::Test {
protected:
    CardAssertion() { session_.useCard(card_); }

    HostResult run(const std::vector<std::string>& lines) const { return session_.run(lines); }

    std::string storePin() const { return call(1, "", card_.card().pin()); }

    // The answer of one command run once the code was stored.
    std::string answerWithCode(const std::string& command) const
    {
        return run({storePin(), command}).answer(1).value_or("(no answer)");
    }

    std::filesystem::path certificate() const { return card_.card().folder / "sig-cert.pem"; }
    const Json::Value& described() const { return card_.card().description["signature_certificate"]; }

    HostSession session_;
    CardCopy card_;
    TempDir dir_;
};

struct SignedCase {
    const char* name;
    std::string command;
    std::string vitaleAnswered; // what follows the CPS assertion in the answer
};

class SignedByTheCard : public CardAssertion, public ::testing::WithParamInterface<SignedCase> {
protected:
    void SetUp() override
    {
        const std::string answer = answerWithCode(GetParam().command);
        ASSERT_TRUE(answer.ends_with(GetParam().vitaleAnswered)) << answer;
        signed_ = answer.substr(0, answer.size() - GetParam().vitaleAnswered.size());
        ASSERT_TRUE(document_.load_string(signed_.c_str())) << signed_;
        writeFile(dir_ / "signed.xml", signed_);
    }

    ProcessResult verify(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> options{"--pubkey-cert-pem", certificate().string()};
        options.insert(options.end(), extra.begin(), extra.end());
        return xmlsecVerify(dir_ / "signed.xml", options);
    }

    pugi::xml_node signature() const { return document_.document_element().child("Signature"); }
    std::string digestValue() const { return signature().child("SignedInfo").child("Reference").child_value("DigestValue"); }

    std::string signed_;
    pugi::xml_document document_;
};

TEST_P(SignedByTheCard, VerifiesAtXmlsecWithTheCardsCertificate)
{
    const ProcessResult result = verify();
    EXPECT_TRUE(xmlsecVerified(result)) << result.err << "\n" << signed_;
}

TEST_P(SignedByTheCard, DigestIsLibxml2sOverTheAssertionWithoutItsSignature)
{
    const std::string unsignedText = withoutSignature(signed_);
    ASSERT_FALSE(unsignedText.empty()) << signed_;
    writeFile(dir_ / "unsigned.xml", unsignedText);
    EXPECT_EQ(libxml2ExcC14nDigest(dir_ / "unsigned.xml"), digestValue());
}

// xmlsec1 shows libxml2's canonical form of the SignedInfo; the card signed exactly that text.
TEST_P(SignedByTheCard, CardSignedLibxml2sCanonicalSignedInfo)
{
    const ProcessResult result = verify({"--store-signatures", "--print-debug"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string signedInfo = xmlsecDebugBuffer(result.out, "PreSigned data");
    EXPECT_TRUE(signedInfo.starts_with(R"(<SignedInfo xmlns="http://www.w3.org/2000/09/xmldsig#">)")) << signedInfo;
    EXPECT_EQ(signedInfo.find("/>"), std::string::npos) << signedInfo;
    EXPECT_TRUE(signedByCertificateKey(certificate(), signedInfo, signature().child_value("SignatureValue")));
}

TEST_P(SignedByTheCard, SignatureFollowsTheIssuerAndCarriesTheCardsCertificate)
{
    const pugi::xml_node root = document_.document_element();
    const std::string prefix = std::string(root.name()).substr(0, std::string(root.name()).find(':') + 1);
    ASSERT_TRUE(signature());
    EXPECT_EQ(signature().previous_sibling().name(), prefix + "Issuer");
    EXPECT_EQ(signature().previous_sibling().child_value(), described()["subject"].asString());
    EXPECT_EQ(std::string("#") + root.attribute("ID").value(),
              signature().child("SignedInfo").child("Reference").attribute("URI").value());
    EXPECT_EQ(signature().child("KeyInfo").child("X509Data").child_value("X509Certificate"), pemBody(certificate()));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SignedByTheCard,
    ::testing::Values(SignedCase{"own_assertion", call(10, ""), ""},
                      SignedCase{"own_assertion_with_host_elements", call(10, kHostElements), ""},
                      SignedCase{"template_with_prefix", call(14, kTemplate, ""), ""},
                      SignedCase{"template_with_prefix_then_vitale_assertion", call(14, kTemplate, kVitaleAssertion),
                                 kVitaleAnswered},
                      SignedCase{"template_without_issuer", call(14, kTemplateWithoutIssuer, ""), ""}),
    caseName);

struct AnswerFile {
    const char* name;
    std::string command;
    std::string file;
};

class WholeAnswer : public CardAssertion, public ::testing::WithParamInterface<AnswerFile> {};

// The answer as the host gets it, to the byte; what the run and the card bring anew each time is masked:
// identifiers, times, the digest, the signature and the card's certificate (its key is made per run).
TEST_P(WholeAnswer, IsTheExpectedFile)
{
    const auto masks =
        standardMasks({contentOf("DigestValue"), contentOf("SignatureValue"), contentOf("X509Certificate")});
    EXPECT_TRUE(matchesExpectedFile(answerWithCode(GetParam().command), GetParam().file, masks));
}

INSTANTIATE_TEST_SUITE_P(Commands, WholeAnswer,
                         ::testing::Values(AnswerFile{"own_assertion_with_host_elements", call(10, kHostElements),
                                                      "card_assertion_command10.xml"},
                                           AnswerFile{"template_then_vitale_assertion",
                                                      call(14, kTemplate, kVitaleAssertion),
                                                      "card_assertion_command14.xml"}),
                         caseName);

// Command 10's assertion is valid against the SAML schema, with the host's elements too: they keep the
// namespaces their names and their xsi:type values use, declared on the host's root that is left behind.
TEST_F(CardAssertion, OwnAssertionIsValidAgainstTheSamlSchema)
{
    const HostResult result = run({storePin(), call(10, ""), call(10, kHostElements)});
    for (const std::size_t answer : {1u, 2u}) {
        const std::string signedText = result.answer(answer).value_or("(no answer)");
        writeFile(dir_ / "signed.xml", signedText);
        const ProcessResult check = samlSchemaCheck(dir_ / "signed.xml");
        EXPECT_EQ(check.exitCode, 0) << check.err << "\n" << signedText;
    }
}

TEST_F(CardAssertion, OwnAssertionNamesTheCardHolder)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answerWithCode(call(10, "")).c_str()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "Assertion");
    std::vector<std::string> attributes;
    for (const pugi::xml_attribute attribute : root.attributes())
        attributes.emplace_back(attribute.name());
    EXPECT_EQ(attributes, (std::vector<std::string>{"xmlns", "ID", "IssueInstant", "Version"}));
    EXPECT_STREQ(root.attribute("xmlns").value(), "urn:oasis:names:tc:SAML:2.0:assertion");
    EXPECT_TRUE(std::regex_match(root.attribute("ID").value(),
                                 std::regex("_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << root.attribute("ID").value();
    EXPECT_TRUE(std::regex_match(root.attribute("IssueInstant").value(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
    EXPECT_STREQ(root.attribute("Version").value(), "2.0");
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Issuer", "Signature", "Subject"}));

    const pugi::xml_node issuer = root.child("Issuer");
    EXPECT_STREQ(issuer.attribute("Format").value(), "urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName");
    EXPECT_EQ(issuer.child_value(), described()["subject"].asString());
    const pugi::xml_node nameId = root.child("Subject").child("NameID");
    EXPECT_EQ(nameId.attribute("NameQualifier").value(), described()["card_type"].asString());
    EXPECT_EQ(nameId.child_value(), described()["issuer_cn"].asString());
}

TEST_F(CardAssertion, HostElementsComeAfterTheOwnOnes)
{
    const std::string answer = answerWithCode(call(10, kHostElements));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answer.c_str()));
    const pugi::xml_node root = document.document_element();
    EXPECT_EQ(childNames(root),
              (std::vector<std::string>{"Issuer", "Signature", "Subject", "Conditions", "AttributeStatement"}));
    EXPECT_EQ(childNames(root.child("Subject")), (std::vector<std::string>{"NameID", "SubjectConfirmation"}));
    EXPECT_FALSE(root.attribute("Ignored"));
    EXPECT_STREQ(root.child("AttributeStatement").child("Attribute").child_value("AttributeValue"), "12 & <34>");

    // The prefix the host declared on its root is declared where the copy uses it.
    writeFile(dir_ / "answer.xml", answer);
    const ProcessResult parsed = runProcess({"xmllint", "--noout", (dir_ / "answer.xml").string()});
    EXPECT_EQ(parsed.exitCode, 0);
    EXPECT_EQ(parsed.err, "");
}

TEST_F(CardAssertion, TemplateGetsTheSpecialtyAndTheCardHolder)
{
    const std::string answer = answerWithCode(call(14, kTemplate, ""));
    EXPECT_TRUE(answer.starts_with("<saml2:Assertion ")) << "no XML declaration";
    EXPECT_EQ(answer.find("~~CodeSpecialite~~"), std::string::npos);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answer.c_str()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.attribute("ID").value(), "_modele1");
    EXPECT_STREQ(root.attribute("IssueInstant").value(), "2024-03-01T09:05:07Z");
    for (const pugi::xpath_node& value : root.select_nodes("saml2:AttributeStatement/saml2:Attribute/saml2:AttributeValue"))
        EXPECT_EQ(value.node().child_value(), described()["specialty"].asString());
    EXPECT_EQ(root.select_nodes("saml2:AttributeStatement/saml2:Attribute/saml2:AttributeValue").size(), 2u);
    EXPECT_EQ(root.child("saml2:Issuer").child_value(), described()["subject"].asString());
    EXPECT_STREQ(root.child("saml2:Issuer").next_sibling().name(), "Signature");
    EXPECT_STREQ(root.child("saml2:Subject").child_value("saml2:NameID"), "899700000001") << "the template's own";
}

TEST_F(CardAssertion, TemplateWithoutIssuerGetsOneLastAndTheSignatureAfterIt)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answerWithCode(call(14, kTemplateWithoutIssuer, "")).c_str()));
    EXPECT_EQ(childNames(document.document_element()),
              (std::vector<std::string>{"saml2:Subject", "saml2:Issuer", "Signature"}));
}

// The guard re-creates the session once per code; command 10 re-creates it itself when it was dropped.
TEST_F(CardAssertion, SessionIsReusedThenReestablishedAfterClose)
{
    const auto result = run({storePin(), call(10, ""), call(10, ""), call(3), call(10, "")});
    std::vector<std::string> ids;
    for (const size_t i : {1u, 2u, 4u}) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(result.answer(i).value_or("").c_str())) << i << ": " << *result.answer(i);
        EXPECT_STRNE(document.document_element().child("Signature").child_value("SignatureValue"), "") << i;
        ids.emplace_back(document.document_element().attribute("ID").value());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // The trial login, the guard's, and the one after the close; the code was verified once.
    EXPECT_EQ(count(session_.log(), "DEBUG: C_Login begin."), 3u);
}

// Command 14 has no guard: it opens the session itself and logs in with a valid stored code.
TEST_F(CardAssertion, TemplateCommandOpensTheSessionAndLogsIn)
{
    const auto result = run({storePin(), call(14, kTemplate, ""), call(3), call(14, kTemplate, "")});
    for (const size_t i : {1u, 3u})
        EXPECT_TRUE(result.answer(i).value_or("").starts_with("<saml2:Assertion ")) << *result.answer(i);
    EXPECT_EQ(count(session_.log(), "DEBUG: C_Login begin."), 2u);
}

TEST_F(CardAssertion, TemplateCommandWithoutACodeCannotSign)
{
    const auto result = run({call(14, kTemplate, kVitaleAssertion)});
    EXPECT_EQ(result.answer(0), errorText("Signature impossible : aucune clé trouvée.", 0));
    EXPECT_EQ(count(session_.log(), "DEBUG: C_Login begin."), 0u);
}

} // namespace

namespace {

// Templates a buggy or hostile host may send to command 14: each is signed (or refused) without harm.
std::string longRootName() { return "<" + std::string(1000000, 'r') + " ID=\"_long\"/>"; }

std::string deepDistinctNamespaces()
{
    std::string text = R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" ID="_deep">)";
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i)
        text += "<a xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(i) + "\">";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    return text + "</saml2:Assertion>";
}

std::string manySpecialtyMarkers()
{
    std::string markers;
    for (int i = 0; i < 300000; ++i)
        markers += "~~CodeSpecialite~~";
    return R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_m"><Code>)" + markers +
           "</Code></Assertion>";
}

TEST_F(CardAssertion, HostileTemplatesAreSigned)
{
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"long_root_name", longRootName()},
                                     {"deep_distinct_namespaces", deepDistinctNamespaces()},
                                     {"many_specialty_markers", manySpecialtyMarkers()}}) {
        const std::string answer = answerWithCode(call(14, text, ""));
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(answer.c_str(), pugi::parse_default)) << name << ": " << answer.substr(0, 200);
        const pugi::xml_node root = document.document_element();
        EXPECT_TRUE(root.find_child([](pugi::xml_node n) { return std::string_view(n.name()).ends_with("Signature"); }))
            << name;
        EXPECT_EQ(answer.find("~~CodeSpecialite~~"), std::string::npos) << name;
    }
}

// One host element declaring 200,000 prefixes over as many children, each using one: the merge and the
// canonical form look each prefix up at once (they once compared it with every declaration open), and the
// assertion comes signed (the plug-in verified its signature before answering). xmlsec1 is not asked: its
// canonical form compares each prefix with every one open, and takes minutes over these.
TEST_F(CardAssertion, HostElementWithManyPrefixesIsSigned)
{
    constexpr int kPrefixes = 200000;
    std::string declarations;
    std::string children;
    for (int i = 0; i < kPrefixes; ++i) {
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:u" + std::to_string(i) + "\"";
        children += "<p" + std::to_string(i) + ":c/>";
    }
    const std::string answer = answerWithCode(call(10, "<Assertion><Notes" + declarations + ">" + children +
                                                           "</Notes></Assertion>"));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answer.c_str())) << answer.substr(0, 200);
    const pugi::xml_node notes = document.document_element().child("Notes");
    EXPECT_EQ(std::distance(notes.children().begin(), notes.children().end()), kPrefixes);
    EXPECT_STREQ(notes.last_child().name(), ("p" + std::to_string(kPrefixes - 1) + ":c").c_str());
    EXPECT_STREQ(notes.last_child().previous_sibling().name(), ("p" + std::to_string(kPrefixes - 2) + ":c").c_str());
    EXPECT_TRUE(document.document_element().child("Signature").child("SignatureValue"));
}

TEST_F(CardAssertion, ManySpecialtyMarkersAreEachReplaced)
{
    const std::string answer = answerWithCode(call(14, manySpecialtyMarkers(), ""));
    const std::string code = described()["specialty"].asString();
    ASSERT_FALSE(code.empty());
    // Only the element's own text: the code's digits may also turn up by chance in the signature's Base64.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answer.c_str(), pugi::parse_default)) << answer.substr(0, 200);
    const std::string text = document.document_element().child("Code").text().as_string();
    std::string expected;
    for (int i = 0; i < 300000; ++i)
        expected += code;
    EXPECT_TRUE(text == expected) << "size " << text.size() << ", expected " << expected.size();
}

TEST_F(CardAssertion, ATemplateWithoutElementIsRefusedBeforeTheCard)
{
    for (const std::string text : {"<!-- rien à signer -->", "du texte", "   "}) {
        const auto result = run({storePin(), call(14, text, "")});
        EXPECT_EQ(result.answer(1), R"(err:{"message":"Modèle d'assertion invalide : aucun élément XML à signer."})")
            << text;
        EXPECT_EQ(count(session_.log(), "DEBUG: C_Sign begin."), 0u) << text;
    }
}

TEST_F(CardAssertion, ShutdownForgetsTheCode)
{
    const auto result = run({storePin(), call(-2), call(10, ""), call(14, kTemplate, "")});
    EXPECT_EQ(result.answer(2), R"(err:{"message":"Le code CPS n'est pas entré ou a expiré."})");
    EXPECT_FALSE(result.answer(3).value_or("").starts_with("<saml2:Assertion")) << *result.answer(3);
}

} // namespace

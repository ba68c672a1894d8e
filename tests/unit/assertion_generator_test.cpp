// The professional's assertion built from a certificate: the plug-in's own form and templates.

#include "core/plugin_exception.h"
#include "core/process.h"
#include "tests/support/case_names.h"
#include "tests/support/test_certificates.h"
#include "tests/unit/pem_signer.h"
#include "utils/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <vector>

namespace {

using namespace testing_support;

// The Issuer text the holder certificate must give, compared byte for byte.
const char* const kHolderSubject = "C=FR+O=Cabinet D'Alembert & Fils+OU=Radiologie+OU=M\xc3\xa9"
                                   "decine g\xc3\xa9n\xc3\xa9rale+CN=899700001234+SN=D'ALEMBERT+GN=JEAN";

assertion::Generator holderGenerator() { return pemGenerator(testCertificates().holder, testCertificates().holderKey); }

std::vector<std::string> attributeNames(const pugi::xml_node& node)
{
    // Names in document order, so the tests also check the order.
    std::vector<std::string> names;
    for (const auto& attribute : node.attributes())
        names.emplace_back(attribute.name());
    return names;
}

std::vector<std::string> childNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.children())
        names.emplace_back(child.name());
    return names;
}

TEST(OwnAssertion, CarriesTheCertificateFacts)
{
    assertion::Generator generator = holderGenerator();
    // Both instants are floored to seconds around build, so the IssueInstant must equal one of
    // them even if a second boundary falls during the build.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    generator.build("");
    const auto after = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

    const pugi::xml_node root = generator.document().document_element();
    EXPECT_STREQ(root.name(), "Assertion");
    EXPECT_EQ(attributeNames(root), (std::vector<std::string>{"xmlns", "ID", "IssueInstant", "Version"}));
    EXPECT_STREQ(root.attribute("xmlns").value(), "urn:oasis:names:tc:SAML:2.0:assertion");
    EXPECT_STREQ(root.attribute("Version").value(), "2.0");
    // An underscore followed by a lower-case version-4 UUID: the third group starts with 4, the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(root.attribute("ID").value(),
                                 std::regex("_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << root.attribute("ID").value();
    EXPECT_EQ(generator.id(), root.attribute("ID").value());
    const std::string instant = root.attribute("IssueInstant").value();
    EXPECT_TRUE(instant == utils::utcSecondsText(before) || instant == utils::utcSecondsText(after)) << instant;

    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Issuer", "Subject"}));
    const pugi::xml_node issuer = root.child("Issuer");
    EXPECT_EQ(attributeNames(issuer), std::vector<std::string>{"Format"});
    EXPECT_STREQ(issuer.attribute("Format").value(), "urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName");
    EXPECT_STREQ(issuer.text().get(), kHolderSubject);
    // issuer() must be the very Issuer node of the tree, compared as pugi handles.
    EXPECT_EQ(generator.issuer(), issuer);

    const pugi::xml_node nameId = root.child("Subject").child("NameID");
    EXPECT_STREQ(nameId.attribute("NameQualifier").value(), "CPS");
    EXPECT_STREQ(nameId.text().get(), "Kavo Test CA");
    // The plug-in's own form uses no namespace prefix.
    EXPECT_TRUE(generator.prefix().empty());
}

TEST(OwnAssertion, WithoutCardTypeTheNameIdHasNoQualifier)
{
    assertion::Generator generator = pemGenerator(testCertificates().plain, testCertificates().holderKey);
    generator.build("");
    const pugi::xml_node root = generator.document().document_element();
    EXPECT_STREQ(root.child("Issuer").text().get(), "C=FR+CN=X");
    const pugi::xml_node nameId = root.child("Subject").child("NameID");
    // The plain certificate has no card type, so the NameID carries no NameQualifier attribute.
    EXPECT_FALSE(nameId.attribute("NameQualifier"));
    EXPECT_STREQ(nameId.text().get(), "Kavo Test CA");
}

// The card's certificate is decoded once while the card gives the same bytes: a card that gives others
// (another card in the reader) is described by its own.
TEST(OwnAssertion, EachBuildCarriesTheCertificateItWasGiven)
{
    assertion::Generator holder = holderGenerator();
    assertion::Generator plain = pemGenerator(testCertificates().plain, testCertificates().holderKey);
    // The two generators alternate over two rounds, and each must keep its own subject and
    // certificate bytes.
    for (int round = 0; round < 2; ++round) {
        holder.build("");
        EXPECT_STREQ(holder.document().document_element().child("Issuer").text().get(), kHolderSubject);
        plain.build("");
        EXPECT_STREQ(plain.document().document_element().child("Issuer").text().get(), "C=FR+CN=X");
        EXPECT_NE(plain.certificateBase64(), holder.certificateBase64());
    }
    core::resetProcess();
}

TEST(OwnAssertion, EveryBuildHasItsOwnIdentifier)
{
    assertion::Generator generator = holderGenerator();
    generator.build("");
    const std::string first = generator.id();
    generator.build("");
    EXPECT_NE(generator.id(), first);
    EXPECT_EQ(generator.document().document_element().attribute("ID").value(), generator.id());
    // The document has one child after the second build, so the first tree did not stay.
    EXPECT_EQ(std::distance(generator.document().children().begin(), generator.document().children().end()), 1)
        << "a second build starts from an empty document";
}

TEST(TemplateAssertion, ReplacesTheSpecialtyAndFillsTheIssuer)
{
    assertion::Generator generator = holderGenerator();
    // The template's ID and IssueInstant are kept as written. Every ~~CodeSpecialite~~, in text or
    // in an attribute, becomes the certificate's specialty, SM26. The holder's subject is added
    // after the Issuer's existing text "pre:".
    generator.build(R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" ID="_tpl" )"
                    R"(IssueInstant="2020-01-01T00:00:00Z" Version="2.0"><saml2:Issuer>pre:</saml2:Issuer>)"
                    R"(<saml2:A>~~CodeSpecialite~~</saml2:A><saml2:B v="~~CodeSpecialite~~/~~CodeSpecialite~~"/>)"
                    R"(</saml2:Assertion>)");
    const pugi::xml_node root = generator.document().document_element();
    EXPECT_EQ(generator.prefix(), "saml2:");
    EXPECT_EQ(generator.id(), "_tpl");
    EXPECT_STREQ(root.attribute("IssueInstant").value(), "2020-01-01T00:00:00Z");
    EXPECT_STREQ(root.child("saml2:A").text().get(), "SM26");
    EXPECT_STREQ(root.child("saml2:B").attribute("v").value(), "SM26/SM26");
    EXPECT_STREQ(root.child("saml2:Issuer").first_child().value(), "pre:");
    EXPECT_STREQ(root.child("saml2:Issuer").last_child().value(), kHolderSubject);
    EXPECT_EQ(generator.issuer(), root.child("saml2:Issuer"));
}

TEST(TemplateAssertion, WithoutIssuerOneIsAppendedWithThePrefixAndTheSignatureFollowsIt)
{
    assertion::Generator generator = holderGenerator();
    // An Issuer without the root's saml2 prefix is ignored, so a prefixed one is appended last;
    // sign then places Signature after it.
    generator.build(R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" ID="_x">)"
                    R"(<saml2:Subject/><Issuer>not this one</Issuer></saml2:Assertion>)");
    const pugi::xml_node root = generator.document().document_element();
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"saml2:Subject", "Issuer", "saml2:Issuer"}));
    EXPECT_STREQ(root.last_child().text().get(), kHolderSubject);

    generator.sign();
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"saml2:Subject", "Issuer", "saml2:Issuer", "Signature"}));
}

TEST(TemplateAssertion, WithoutPrefixTheRootsIssuerIsUsed)
{
    assertion::Generator generator = holderGenerator();
    // With no prefix and no ID, both are reported empty, and the Issuer that is the root's first
    // child receives the subject.
    generator.build(R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion"><Issuer/><Subject/></Assertion>)");
    EXPECT_EQ(generator.prefix(), "");
    EXPECT_EQ(generator.id(), "");
    EXPECT_STREQ(generator.document().document_element().first_child().text().get(), kHolderSubject);
}

TEST(TemplateAssertion, SpecialtyMarkerStaysWithoutTheExtension)
{
    assertion::Generator generator = pemGenerator(testCertificates().plain, testCertificates().holderKey);
    generator.build("<Assertion><A>~~CodeSpecialite~~</A></Assertion>");
    EXPECT_STREQ(generator.document().document_element().child("A").text().get(), "~~CodeSpecialite~~");
}

TEST(TemplateAssertion, SpecialtyExtensionTooShortFails)
{
    // A template that needs the cpa certificate's specialty throws. The same generator still
    // builds the own form afterwards, with NameQualifier CPA.
    assertion::Generator generator = pemGenerator(testCertificates().cpa, testCertificates().holderKey);
    EXPECT_THROW(generator.build("<Assertion><A>~~CodeSpecialite~~</A></Assertion>"), std::runtime_error);
    generator.build("");
    EXPECT_STREQ(generator.document().document_element().child("Subject").child("NameID").attribute("NameQualifier").value(),
                 "CPA");
}

TEST(TemplateAssertion, TextThatDoesNotParseStillSignsWhatWasRead)
{
    assertion::Generator generator = holderGenerator();
    // Unclosed elements and an undeclared prefix do not make build throw, and sign still adds a
    // Signature to what was read.
    generator.build("<saml2:Assertion ID=\"_p\"><saml2:Subject>");
    generator.sign();
    EXPECT_NE(generator.serialize().find("<Signature"), std::string::npos);
}

// Without an element there would be nothing but an empty text to sign.
TEST(TemplateAssertion, TextWithoutAnElementIsRefused)
{
    assertion::Generator generator = holderGenerator();
    // Plain text, a comment alone and an XML declaration alone each hold no element, and all three
    // give the same message.
    for (const char* text : {"not xml at all", "<!-- comment -->", "<?xml version=\"1.0\"?>"}) {
        try {
            generator.build(text);
            ADD_FAILURE() << "built from " << text;
        } catch (const PluginException& e) {
            EXPECT_EQ(e.message(), "Modèle d'assertion invalide : aucun élément XML à signer.");
        }
    }
}

// A signer whose certificate is these bytes, and who signs nothing.
assertion::Signer certificateOnly(assertion::Bytes der)
{
    // The first function returns the given bytes as the certificate; the second returns an empty
    // signature whatever data it gets.
    return {[der] { return der; }, [](std::span<const unsigned char>) { return assertion::Bytes(); }};
}

TEST(Certificate, BytesThatAreNoCertificateFailTheBuild)
{
    // An empty buffer and a short byte string both fail in the certificate's decoding, with the
    // same message.
    for (const auto& der : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x30, 0x03, 0x02, 0x01, 0x00}}) {
        assertion::Generator generator(certificateOnly(der));
        try {
            generator.build("");
            FAIL() << "built without a certificate";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed parse DER");
        }
    }
}

TEST(Signature, WithoutTheCardTheSignatureValueIsEmptyAndTheRestIsBuilt)
{
    assertion::Generator generator = holderGenerator();
    generator.build("");
    // After releaseSession the card is gone: sign still builds SignedInfo and KeyInfo, and only
    // SignatureValue stays empty.
    generator.releaseSession();
    generator.sign();
    const pugi::xml_node signature = generator.document().document_element().child("Signature");
    EXPECT_EQ(childNames(signature), (std::vector<std::string>{"SignedInfo", "SignatureValue", "KeyInfo"}));
    EXPECT_STREQ(signature.child("SignatureValue").text().get(), "");
    EXPECT_EQ(signature.child("KeyInfo").child("X509Data").child("X509Certificate").text().get(),
              generator.certificateBase64());
}

struct InstantCase {
    const char* name;
    std::chrono::sys_seconds when;
    const char* expected;
};

class IssueInstant : public ::testing::TestWithParam<InstantCase> {};

TEST_P(IssueInstant, IsUtcAtWholeSeconds) { EXPECT_EQ(utils::utcSecondsText(GetParam().when), GetParam().expected); }

// 1709283907 s is 19783 days and 32707 s: 2024-03-01, then 9 h 5 min 7 s; -1 is the last second of
// the previous day.
INSTANTIATE_TEST_SUITE_P(
    Cases, IssueInstant,
    ::testing::Values(InstantCase{"epoch", std::chrono::sys_seconds{}, "1970-01-01T00:00:00Z"},
                      InstantCase{"morning", std::chrono::sys_seconds{std::chrono::seconds{1709283907}},
                                  "2024-03-01T09:05:07Z"},
                      InstantCase{"before_epoch", std::chrono::sys_seconds{std::chrono::seconds{-1}},
                                  "1969-12-31T23:59:59Z"}),
    caseName);

TEST(IssueInstant, UnrepresentableTimeFails)
{
    // Both extremes of sys_seconds are refused with the time_t range error instead of producing a
    // date.
    for (const auto when : {std::chrono::sys_seconds::max(), std::chrono::sys_seconds::min()}) {
        try {
            utils::utcSecondsText(when);
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "time_t value out of range");
        }
    }
}

TEST(IssueInstant, DropsFractionsOfASecond)
{
    // A time 999 ms past :07 still prints :07, so fractions are cut, not rounded.
    const auto when = std::chrono::system_clock::time_point{std::chrono::seconds{1709283907}} +
                      std::chrono::milliseconds{999};
    EXPECT_EQ(utils::utcSecondsText(when), "2024-03-01T09:05:07Z");
}

} // namespace

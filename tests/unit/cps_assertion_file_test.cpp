// The professional's signed assertion as a whole, on a fake card with a fixed clock and fixed
// identifiers: every byte of it is known, and the expected files of tests/data say which.

#include "assertion/generator.h"
#include "core/process.h"
#include "crypto/cps_code.h"
#include "crypto/session.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/unit/fake_pkcs11.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace testing_support;
using namespace std::chrono;

// Pins the whole signed assertion byte for byte. SetUp fixes the process clock and UUID seams and
// logs into a session on a FakeCard. Each case builds from either an empty template or a given
// SAML template, signs, and compares the serialization with an expected file. The fake card
// records the bytes it was asked to sign, and these must be the canonical SignedInfo. TearDown
// resets the process so that the fixed seams don't reach other tests.
struct AssertionCase {
    const char* name;
    std::string templateText;
    std::string expectedFile;
};

using testing_support::PrintTo;

class FixedCpsAssertion : public ::testing::TestWithParam<AssertionCase> {
protected:
    void SetUp() override
    {
        // 250 ms past the second: the assertion's time is to the second.
        core::process().seams.clock = [] { return sys_days{year{2024} / March / 1} + 9h + 5min + 7s + 250ms; };
        core::process().seams.uuid = [] { return std::string("3f2504e0-4f89-41d3-9a0c-0305e82c3301"); };
        // The session is opened and logged in before any test body, because the signing in each
        // case goes through the card.
        session_->openSession(0);
        code_.store(card_.pin);
        session_->login(code_);
    }

    void TearDown() override { core::resetProcess(); }

    FakeCard card_;
    // card_ is declared first because session_ is built from its library, and generator_ comes
    // last because it takes session_; members are built in declaration order.
    std::shared_ptr<crypto::Session> session_ = std::make_shared<crypto::Session>(card_.library());
    crypto::CpsCode code_{[] { return std::int64_t{1}; }};
    assertion::Generator generator_{assertion::cardSigner(session_)};
};

TEST_P(FixedCpsAssertion, IsTheExpectedFileByteForByte)
{
    // An empty text gives the generator's own form, while the template case passes a SAML
    // assertion that carries its own ID, IssueInstant and a ~~CodeSpecialite~~ field.
    generator_.build(GetParam().templateText);
    generator_.sign();
    EXPECT_TRUE(matchesExpectedFile(generator_.serialize(), GetParam().expectedFile, {}));
    // The card signed exactly the canonical SignedInfo.
    EXPECT_EQ(std::string(card_.signedData.begin(), card_.signedData.end()), generator_.canonicalSignedInfo());
}

// caseName turns each case's name into the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Forms, FixedCpsAssertion,
    ::testing::Values(AssertionCase{"own", "", "cps_assertion_own.xml"},
                      AssertionCase{
                          "template",
                          R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" )"
                          R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
                          R"(xmlns:xs="http://www.w3.org/2001/XMLSchema" ID="_modele1" )"
                          R"(IssueInstant="2024-03-01T09:00:00Z" Version="2.0">)"
                          R"(<saml2:Issuer Format="urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName"/>)"
                          R"(<saml2:Subject><saml2:NameID>899700001234</saml2:NameID></saml2:Subject>)"
                          R"(<saml2:AttributeStatement><saml2:Attribute Name="specialite">)"
                          R"(<saml2:AttributeValue xsi:type="xs:string">~~CodeSpecialite~~</saml2:AttributeValue>)"
                          R"(</saml2:Attribute></saml2:AttributeStatement></saml2:Assertion>)",
                          "cps_assertion_template.xml"}),
    caseName);

} // namespace

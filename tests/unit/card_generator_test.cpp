// The CPS card's assertion generator on the test card (SoftHSM2): the card's certificate and signature,
// and what happens when the card session goes away between the steps.

#include "assertion/generator.h"
#include "crypto/cps_code.h"
#include "crypto/session.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_card.h"
#include "tests/support/xml_signature.h"
#include "utils/encoding.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace testing_support;

// Signs an assertion with the test card's key and checks the result from outside. xmlsec must
// verify the serialized document against the card's signature certificate. The canonical
// SignedInfo must be the bytes xmlsec itself processed, and the embedded certificate must be the
// card's. SetUp logs in before every test body. The SessionLost cases then take the session away,
// either before build or between build and sign, and a last test starts the generator with no
// session at all.
class CardGenerator : public ::testing::Test {
protected:
    // The test card is copied once per suite and shared by pointer, while each test still opens
    // and logs into its own session.
    static void SetUpTestSuite() { card_ = &processCardCopy().card(); }

    void SetUp() override
    {
        // Build reads the certificate and sign uses the key through this session, so it must be
        // open and logged in before either is called.
        session_->openSession(0);
        code_.store(card_->pin());
        session_->login(code_);
    }

    std::filesystem::path certificate() const { return card_->folder / "sig-cert.pem"; }

    pugi::xml_node signature() const { return generator_.document().document_element().child("Signature"); }

    static inline const TestCard* card_ = nullptr;
    crypto::CpsCode code_{[] { return std::int64_t{1}; }};
    std::shared_ptr<crypto::Session> session_ =
        std::make_shared<crypto::Session>(crypto::CardLibrary::loadFirstCandidate());
    // generator_ is declared after session_ so that session_ already holds the session when
    // cardSigner receives it, since members are built in declaration order.
    assertion::Generator generator_{assertion::cardSigner(session_)};
    TempDir dir_;
};

TEST_F(CardGenerator, SignedInfoSignedByTheCardIsTheOneXmlsecChecks)
{
    // An empty template makes the generator build its own form of the assertion.
    generator_.build("");
    generator_.sign();
    writeFile(dir_ / "signed.xml", generator_.serialize());

    const ProcessResult result =
        xmlsecVerify(dir_ / "signed.xml", {"--pubkey-cert-pem", certificate().string(), "--store-signatures",
                                           "--print-debug"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The generator's canonical SignedInfo must equal the buffer xmlsec prints as "PreSigned
    // data", and the SignatureValue must verify over exactly those bytes with the certificate's
    // public key.
    EXPECT_EQ(generator_.canonicalSignedInfo(), xmlsecDebugBuffer(result.out, "PreSigned data"));
    EXPECT_TRUE(signedByCertificateKey(certificate(), generator_.canonicalSignedInfo(),
                                       signature().child_value("SignatureValue")));
}

TEST_F(CardGenerator, CertificateIsTheCardsSignatureCertificate)
{
    generator_.build("");
    const std::string der = readFile(card_->folder / "sig-cert.der");
    // The assertion's certificate is the Base64 of the signature certificate's DER file.
    EXPECT_EQ(generator_.certificateBase64(), utils::encodeBase64(der));
}

// The generator lets go of the session, or the plug-in drops the session the generator watches.
struct LostSession {
    const char* name;
    // lose receives both the generator and the fixture's pointer, so a case can act on either one.
    void (*lose)(assertion::Generator& generator, std::shared_ptr<crypto::Session>& session);
};

using testing_support::PrintTo;

class SessionLost : public CardGenerator, public ::testing::WithParamInterface<LostSession> {
protected:
    void lose() { GetParam().lose(generator_, session_); }
};

TEST_P(SessionLost, BeforeBuildingFailsToReadTheCertificate)
{
    lose();
    try {
        generator_.build("");
        FAIL() << "built without the card";
    } catch (const std::runtime_error& e) {
        // The certificate can no longer be read, and build reports this as a DER parse failure.
        EXPECT_STREQ(e.what(), "Failed parse DER");
    }
}

TEST_P(SessionLost, BeforeSigningLeavesTheSignatureValueEmpty)
{
    generator_.build("");
    lose();
    // Signing without the session doesn't throw. It leaves SignatureValue empty, while the
    // certificate read during build stays in KeyInfo.
    generator_.sign();
    EXPECT_STREQ(signature().child_value("SignatureValue"), "");
    EXPECT_EQ(signature().child("KeyInfo").child("X509Data").child_value("X509Certificate"),
              generator_.certificateBase64());
}

INSTANTIATE_TEST_SUITE_P(Ways, SessionLost,
                         ::testing::Values(LostSession{"released", [](assertion::Generator& generator,
                                                                      std::shared_ptr<crypto::Session>&) {
                                               generator.releaseSession();
                                           }},
                                           LostSession{"destroyed", [](assertion::Generator&,
                                                                       std::shared_ptr<crypto::Session>& session) {
                                               // Only the fixture's shared pointer is reset, so
                                               // this case expects the generator not to keep the
                                               // session alive by itself.
                                               session.reset();
                                           }}),
                         caseName);

TEST(GeneratorWithoutSession, FailsToReadTheCertificate)
{
    // With a null session, build throws and no signature value is produced.
    assertion::Generator generator(assertion::cardSigner(nullptr));
    EXPECT_THROW(generator.build(""), std::runtime_error);
    EXPECT_TRUE(generator.signatureValue().empty());
}

} // namespace

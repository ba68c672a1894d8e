// The plug-in's own check of the assertion's signature before it leaves: the key of the certificate in
// KeyInfo must verify the SignatureValue over the SignedInfo that was signed.

#include "assertion/signature_check.h"
#include "core/plugin_exception.h"
#include "core/process.h"
#include "crypto/cps_code.h"
#include "tests/support/case_names.h"
#include "tests/support/test_certificates.h"
#include "tests/unit/fake_pkcs11.h"
#include "tests/unit/pem_signer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace testing_support;

// Passes only when checkOwnSignature throws a PluginException with kWrongSignatureMessage and code
// -1. A normal return hits FAIL(), and an exception of any other type escapes the catch, so the
// test fails either way.
void expectRefused(const assertion::Generator& generator)
{
    try {
        assertion::checkOwnSignature(generator);
        // FAIL() records a fatal failure and returns from this helper, so reaching it means the
        // check accepted the signature.
        FAIL() << "the signature was taken for good";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), assertion::kWrongSignatureMessage);
        EXPECT_EQ(e.code(), -1);
    }
}

// Every test starts from a freshly built and signed document held in generator_, which tests may
// alter before checking.
class SelfCheck : public ::testing::Test {
protected:
    SelfCheck()
    {
        // build() must come before sign(), which works on the document build() made; the empty
        // template is the same one the signature tests call own_assertion.
        generator_.build("");
        generator_.sign();
    }

    // Returns a handle into the generator's live document, so a tamper function edits the very
    // assertion checkOwnSignature later reads; a missing element gives pugixml's empty node.
    pugi::xml_node signatureValue() const
    {
        return generator_.document().document_element().child("Signature").child("SignatureValue");
    }

    // The holder certificate is paired with its own key, so the untouched signature verifies;
    // being a member, the generator exists before the constructor body calls build().
    assertion::Generator generator_{pemSigner(testCertificates().holder, testCertificates().holderKey)};
};

TEST_F(SelfCheck, PassesTheSignatureOfTheCertificatesKey) { EXPECT_NO_THROW(assertion::checkOwnSignature(generator_)); }

// name labels the generated test through caseName; tamper receives the SignatureValue node and
// changes it in place.
struct TamperCase {
    const char* name;
    std::function<void(pugi::xml_node signatureValue)> tamper;
};

using testing_support::PrintTo;

class Tampered : public SelfCheck, public ::testing::WithParamInterface<TamperCase> {};

TEST_P(Tampered, IsRefused)
{
    // The tamper must run before the check, which reads the document as it then stands.
    GetParam().tamper(signatureValue());
    expectRefused(generator_);
}

INSTANTIATE_TEST_SUITE_P(
    SignatureValues, Tampered,
    ::testing::Values(TamperCase{"one_character_changed",
                                 [](pugi::xml_node value) {
                                     std::string text = value.child_value();
                                     // Swapping between 'A' and 'B' always gives a different
                                     // character that is still base64, so only the signature bytes
                                     // change.
                                     text[10] = text[10] == 'A' ? 'B' : 'A';
                                     value.text().set(text.c_str());
                                 }},
                      TamperCase{"empty", [](pugi::xml_node value) { value.text().set(""); }},
                      TamperCase{"not_base64", [](pugi::xml_node value) { value.text().set("*not base64*"); }},
                      TamperCase{"element_removed", [](pugi::xml_node value) { value.parent().remove_child(value); }}),
    caseName);

// A card or driver that answers bytes that are no signature of the card's key.
TEST(SelfCheckOnTheFakeCard, RefusesItsFixedBytes)
{
    FakeCard card;
    const auto session = std::make_shared<crypto::Session>(card.library());
    crypto::CpsCode code{[] { return std::int64_t{1}; }};
    code.store(card.pin);
    session->openSession(0);
    // The session is opened and logged in with the card's PIN before the card signer is made from
    // it.
    session->login(code);
    assertion::Generator generator(assertion::cardSigner(session));
    generator.build("");
    generator.sign();
    expectRefused(generator);
    // Clears the process-wide state, as the certificate tests' TearDown also does, so later tests
    // start fresh.
    core::resetProcess();
}

} // namespace

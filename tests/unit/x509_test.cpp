// The X.509 helpers over certificates made by the openssl tool.

#include "sslpp/src/x509_certificate.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace testing_support;

// Parses a PEM test certificate read from disk; a parse failure throws out of fromPem and so fails
// the calling test.
sslpp::Certificate load(const std::filesystem::path& pem) { return sslpp::Certificate::fromPem(readFile(pem)); }

std::span<const std::uint8_t> bytes(const std::string& text)
{
    // The span points into the string's own buffer, so it is valid only while `text` lives. At the
    // DER test the temporary from readFile lasts until the end of the full expression, which
    // covers the fromDer call.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Entries are joined by '+' in certificate order, and two OU entries stay separate. Values come
// out raw, with no escaping: the apostrophe, the ampersand and the non-ASCII UTF-8 bytes appear as
// they are stored.
TEST(X509Name, OneLineFormJoinsShortNamesAndRawValues)
{
    const sslpp::Certificate plain = load(testCertificates().plain);
    const sslpp::Certificate holder = load(testCertificates().holder);
    EXPECT_EQ(plain.subjectName().oneLine(), "C=FR+CN=X");
    EXPECT_EQ(holder.subjectName().oneLine(),
              "C=FR+O=Cabinet D'Alembert & Fils+OU=Radiologie+OU=M\xc3\xa9" "decine g\xc3\xa9n\xc3\xa9rale"
              "+CN=899700001234+SN=D'ALEMBERT+GN=JEAN");
}

TEST(X509Name, TextByNidIsNoneWithoutTheEntry)
{
    const sslpp::Certificate certificate = load(testCertificates().plain);
    // An absent entry gives std::nullopt, not an empty string. The issuer has an organization
    // entry where the subject has none.
    EXPECT_EQ(certificate.subjectName().textByNid(NID_commonName), "X");
    EXPECT_EQ(certificate.subjectName().textByNid(NID_organizationName), std::nullopt);
    EXPECT_EQ(certificate.issuerName().textByNid(NID_organizationName), "Kavo Test");
}

TEST(X509Name, EntriesInCertificateOrder)
{
    const sslpp::Certificate certificate = load(testCertificates().holder);
    const sslpp::Name subject = certificate.subjectName();
    // The seven entries are indexed 0 to 6 in the one-line order, so entry(3) is the second OU.
    // Index 7 is one past the end and throws std::out_of_range.
    ASSERT_EQ(subject.entryCount(), 7);
    const sslpp::NameEntry unit = subject.entry(3);
    EXPECT_EQ(unit.object().nid(), NID_organizationalUnitName);
    EXPECT_EQ(unit.object().shortName(), "OU");
    EXPECT_EQ(unit.object().longName(), "organizationalUnitName");
    EXPECT_EQ(unit.data().utf8(), "M\xc3\xa9" "decine g\xc3\xa9n\xc3\xa9rale");
    EXPECT_THROW(subject.entry(7), std::out_of_range);
}

TEST(X509Extension, PrivateOidIsRegisteredOnce)
{
    const sslpp::Certificate certificate = load(testCertificates().holder);
    // The OID is given as text with a long and a short name, which are used to register it when
    // OpenSSL does not know it.
    const auto first = certificate.findExtension("1.2.250.1.71.4.2.5", "CodeSpecialite", "CodeSpecialite");
    ASSERT_TRUE(first);
    const int nid = first->object().nid();
    EXPECT_NE(nid, NID_undef);
    // After the first lookup, OpenSSL's own table resolves the short name to the same NID, which
    // shows the object was added there.
    EXPECT_EQ(OBJ_sn2nid("CodeSpecialite"), nid);
    // The extension value is compared byte for byte, with its length of 8 given explicitly.
    EXPECT_EQ(first->data().bytes(), std::string_view("\x30\x06\x13\x04SM26", 8));

    // OBJ_new_nid(0) reads the next free NID without reserving one. Comparing it before and after
    // the second lookup shows whether that lookup registered anything.
    const int nextFree = OBJ_new_nid(0);
    const auto second = certificate.findExtension("1.2.250.1.71.4.2.5", "CodeSpecialite", "CodeSpecialite");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->object().nid(), nid);
    EXPECT_EQ(OBJ_new_nid(0), nextFree) << "registered again";
    // The lookup goes by OID first, so different names still return the NID that is already
    // registered.
    EXPECT_EQ(sslpp::objectNid("1.2.250.1.71.4.2.5", "other long", "other short"), nid) << "found by its OID";
}

TEST(X509Extension, AbsentExtensionIsNone)
{
    const sslpp::Certificate plain = load(testCertificates().plain);
    const sslpp::Certificate holder = load(testCertificates().holder);
    // A missing extension gives an empty result rather than an exception.
    EXPECT_FALSE(plain.findExtension("1.2.250.1.71.1.2.2", "GipCardType", "GipCardType"));
    EXPECT_TRUE(holder.findExtension("1.2.250.1.71.1.2.2", "GipCardType", "GipCardType"));
}

TEST(X509Time, UtcAndGeneralizedTimes)
{
    const sslpp::Certificate certificate = load(testCertificates().holder);
    // UTCTime and GeneralizedTime both render in the same ISO 8601 UTC form.
    EXPECT_EQ(certificate.notBefore().text(), "2024-03-01T09:05:07Z");  // UTCTime
    EXPECT_EQ(certificate.notAfter().text(), "2050-06-30T23:59:59Z");   // GeneralizedTime
}

TEST(X509Certificate, DecodingFailures)
{
    try {
        // Undecodable bytes fail with a fixed message. An empty span (next check) also throws.
        sslpp::Certificate::fromDer(bytes("not a certificate"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed parse DER");
    }
    EXPECT_THROW(sslpp::Certificate::fromDer({}), std::runtime_error);
    try {
        // DER bytes have no PEM armour, so fromPem refuses them with its own message.
        sslpp::Certificate::fromPem(readFile(testCertificates().holderDer));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed parse PEM");
    }
}

TEST(X509Certificate, DerAndPemGiveTheSameCertificate)
{
    const sslpp::Certificate fromDer = sslpp::Certificate::fromDer(bytes(readFile(testCertificates().holderDer)));
    const sslpp::Certificate fromPem = load(testCertificates().holder);
    EXPECT_TRUE(fromDer.owns());
    // Both decoding paths re-encode to identical DER, whose size equals the DER file's size.
    EXPECT_EQ(fromDer.der(), fromPem.der());
    EXPECT_EQ(fromPem.der().size(), readFile(testCertificates().holderDer).size());
}

TEST(X509Certificate, MovingHandsOverOwnership)
{
    sslpp::Certificate first = load(testCertificates().plain);
    // get() exposes the raw X509 pointer without handing over ownership.
    X509* pointer = first.get();
    sslpp::Certificate second = std::move(first);
    EXPECT_EQ(second.get(), pointer);
    EXPECT_TRUE(second.owns());
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moved-from state is part of the contract
    // Assigning over an owning certificate frees its previous X509, so a new pointer is expected.
    second = load(testCertificates().holder);  // frees the first certificate
    EXPECT_NE(second.get(), pointer);

    // borrow wraps the pointer without owning it, so `second` still frees it; `borrowed` must not
    // outlive `second`.
    const sslpp::Certificate borrowed = sslpp::Certificate::borrow(second.get());
    EXPECT_FALSE(borrowed.owns());
}

} // namespace

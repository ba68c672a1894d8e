/*
 * Tests the parts of the Vitale SAML assertion and then its assembly. The NameID is normalised to
 * twelve characters, the instant is written in UTC with milliseconds, and the ID is "_" plus GUID
 * groups. buildAssertionVitale writes into a caller-given span and asks a callback for the
 * version. The Builder fixture places guard bytes after the span to catch overruns, and TooSmall
 * reuses it to check that a short buffer is left empty. createAssertionVitale runs the whole path
 * where the version call fails.
 */
#include "mica/assertion_vitale.h"
#include "mica/mica_api.h"
#include "utils/time.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <regex>
#include <vector>

namespace {

using testing_support::caseName;

using namespace std::chrono;

struct NameIdCase {
    const char* serial;
    const char* nameId;
};

class NameId : public ::testing::TestWithParam<NameIdCase> {};

TEST_P(NameId, HasTwelveCharacters)
{
    // Short serials are left-padded with zeros, and longer ones keep their last twelve characters.
    // So "ABC123456789012" loses its letters only because they fall outside that tail, and 20
    // digits keep "901234567890".
    EXPECT_EQ(mica::normaliseNameId(GetParam().serial), GetParam().nameId);
}

INSTANTIATE_TEST_SUITE_P(Serials, NameId,
                         ::testing::Values(NameIdCase{"123", "000000000123"}, NameIdCase{"", "000000000000"},
                                           NameIdCase{"123456789012", "123456789012"},
                                           NameIdCase{"12345678901", "012345678901"},
                                           NameIdCase{"ABC123456789012", "123456789012"},
                                           NameIdCase{"12345678901234567890", "901234567890"}));

TEST(IssueInstant, HasMillisecondsAndEndsWithZ)
{
    const auto when = sys_days{2025y / March / 2} + 9h + 5min + 3s + 7ms;
    EXPECT_EQ(utils::utcMillisecondsText(when), "2025-03-02T09:05:03.007Z");
    // The 999 microseconds are dropped, not rounded, so the text stays at .999 instead of moving
    // to the next second.
    EXPECT_EQ(utils::utcMillisecondsText(sys_days{1999y / December / 31} + 23h + 59min + 59s + 999ms + 999us),
              "1999-12-31T23:59:59.999Z");
}

TEST(AssertionId, StartsWithAnUnderscoreAndHasGuidGroups)
{
    const std::string id = mica::genereUUID();
    EXPECT_TRUE(std::regex_match(id, std::regex("_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
    // A second call must give a different ID.
    EXPECT_NE(mica::genereUUID(), id);
}

// Builds into a buffer followed by guard bytes, so that a write past the end shows.
class Builder : public ::testing::Test {
protected:
    // Number of '#' bytes placed past the span.
    static constexpr std::size_t kGuard = 64;

    std::uint16_t build(const mica::AssertionPieces& pieces, std::size_t size, std::uint16_t versionCode = 0)
    {
        // The span covers only the first size bytes. A '#' changed beyond them means the builder
        // wrote past its span.
        storage_.assign(size + kGuard, '#');
        // The callback writes "1.2.3" into the builder's buffer and returns versionCode. The
        // expected text shows it as "MICA_1.2.3", and a nonzero code is passed back as the
        // builder's result.
        return mica::buildAssertionVitale(pieces, std::span<char>(storage_.data(), size), [&](char* version) {
            std::strcpy(version, "1.2.3");
            return versionCode;
        });
    }

    // Reads up to the first NUL, so it relies on the builder having terminated the text inside
    // storage_.
    std::string text() const { return storage_.data(); }
    bool guardIntact(std::size_t size) const
    {
        return std::all_of(storage_.begin() + static_cast<std::ptrdiff_t>(size), storage_.end(),
                           [](char c) { return c == '#'; });
    }

    std::vector<char> storage_;
};

// The serial "123" becomes the NameID 000000000123 in kExpected.
const mica::AssertionPieces kPieces{"Editeur Kavo", "_0123abcd-00ef-4a0b-8c0d-01020304feff", "2025-03-02T09:05:03.007Z",
                                    "123"};

const std::string kExpected =
    "<Assertion xmlns=\"urn:oasis:names:tc:SAML:2.0:assertion\" ID=\"_0123abcd-00ef-4a0b-8c0d-01020304feff\" "
    "IssueInstant=\"2025-03-02T09:05:03.007Z\" Version=\"2.0\"><Issuer>Editeur Kavo</Issuer><Subject><NameID "
    "NameQualifier=\"VITALE\">000000000123</NameID></Subject><AttributeStatement><Attribute "
    "Name=\"AssertionFactory\"><AttributeValue>MICA_1.2.3</AttributeValue></Attribute></AttributeStatement>"
    "</Assertion>";

TEST_F(Builder, WritesTheAssertionOnOneLine)
{
    ASSERT_EQ(build(kPieces, 65536), 0);
    EXPECT_EQ(text(), kExpected);
}

TEST_F(Builder, TheAssertionIsSamlXml)
{
    ASSERT_EQ(build(kPieces, 65536), 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text().c_str()));
    const pugi::xml_node assertion = document.document_element();
    EXPECT_STREQ(assertion.name(), "Assertion");
    EXPECT_STREQ(assertion.attribute("xmlns").value(), "urn:oasis:names:tc:SAML:2.0:assertion");
    EXPECT_STREQ(document.select_node("Assertion/Subject/NameID[@NameQualifier='VITALE']").node().text().get(),
                 "000000000123");
    EXPECT_STREQ(document.select_node("Assertion/AttributeStatement/Attribute/AttributeValue").node().text().get(),
                 "MICA_1.2.3");
}

TEST_F(Builder, TheIssuerIsCopiedAsItIs)
{
    mica::AssertionPieces pieces = kPieces;
    pieces.issuer = "A & B";
    ASSERT_EQ(build(pieces, 65536), 0);
    // The check finds "&" unchanged, so the issuer is inserted with no XML escaping.
    EXPECT_NE(text().find("<Issuer>A & B</Issuer>"), std::string::npos);
}

TEST_F(Builder, AVersionFailureLeavesTheTextOpenAndAnswersItsCode)
{
    EXPECT_EQ(build(kPieces, 65536, 41251), 41251);
    // A nonzero version code is returned as it is. The text stops just before
    // "</AttributeStatement>", so nothing after the version attribute is written.
    EXPECT_EQ(text(), kExpected.substr(0, kExpected.find("</AttributeStatement>")));
}

TEST_F(Builder, ExactlyFittingTextIsWritten)
{
    // Room for the text and its NUL exactly: this must succeed, with no byte written past size.
    ASSERT_EQ(build(kPieces, kExpected.size() + 1), 0);
    EXPECT_EQ(text(), kExpected);
    EXPECT_TRUE(guardIntact(kExpected.size() + 1));
}

struct TooSmallCase {
    const char* name;
    std::size_t issuerLength;
    std::size_t bufferSize;
};

// The size of the text without room for its NUL.
constexpr std::size_t kOneByteShort = SIZE_MAX;

class TooSmall : public Builder, public ::testing::WithParamInterface<TooSmallCase> {};

TEST_P(TooSmall, FailsCleanlyWithoutWritingBeyondTheBuffer)
{
    mica::AssertionPieces pieces = kPieces;
    pieces.issuer = std::string(GetParam().issuerLength, 'I');
    // kExpected is built with the kPieces issuer; swapping in one of issuerLength characters
    // shifts the length by the difference. For example, a 100-character issuer needs
    // kExpected.size() + 88 + 1 bytes.
    const std::size_t needed = kExpected.size() - kPieces.issuer.size() + pieces.issuer.size() + 1;
    const std::size_t size = GetParam().bufferSize == kOneByteShort ? needed - 1 : GetParam().bufferSize;
    EXPECT_EQ(build(pieces, size), mica::kAssertionTooLong);
    EXPECT_TRUE(guardIntact(size));
    // A zero-byte span has nothing to read, so the empty-text check applies only when there is at
    // least one byte, and that byte must then be NUL.
    if (size > 0) {
        EXPECT_EQ(text(), "") << "no partial assertion";
    }
}

// The rows cover one byte short, an issuer of 70000 characters against 64 KiB, an issuer alone
// longer than the buffer, and buffers of one byte and zero bytes.
INSTANTIATE_TEST_SUITE_P(Buffers, TooSmall,
                         ::testing::Values(TooSmallCase{"one_byte_short", 12, kOneByteShort},
                                           TooSmallCase{"long_issuer_in_64_kilobytes", 70000, 65536},
                                           TooSmallCase{"issuer_larger_than_the_buffer", 100, 50},
                                           TooSmallCase{"one_byte_buffer", 12, 1},
                                           TooSmallCase{"empty_buffer", 12, 0}),
                         caseName);

} // namespace

namespace {

TEST(CreateAssertion, WithoutMicaTheTextStaysOpenWithATwelveZeroNameId)
{
    std::vector<char> output(65536, '#');
    // 65535 is the failure the version call gives in this build, passed back in the same way as in
    // the builder test.
    EXPECT_EQ(mica::createAssertionVitale("Vitale", "Editeur", output), 65535) << "MICA's version missing";
    const std::string text = output.data();
    // The ID and instant are generated, so only their forms are checked. NameID is all zeros, and
    // the missing closing tag shows the text stopped at the version, as in the builder test.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("^<Assertion xmlns=\"urn:oasis:names:tc:SAML:2.0:assertion\" ID=\"_[0-9a-f-]{36}\" "
                         "IssueInstant=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\" Version=\"2.0\">")))
        << text;
    EXPECT_NE(text.find("<NameID NameQualifier=\"VITALE\">000000000000</NameID>"), std::string::npos);
    EXPECT_EQ(text.find("</Assertion>"), std::string::npos);
}

} // namespace

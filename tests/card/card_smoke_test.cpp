// The test CPS card made by make-test-card, reached through SoftHSM2 exactly as the plug-in reaches a
// card: the signature key, both certificates and the data objects under their labels, and a signature
// that OpenSSL verifies against the signature certificate.

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "tests/card/pkcs11_client.h"
#include "tests/support/rsa_signature.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace crypto::pkcs11;
using cardtest::Bytes;
namespace fs = std::filesystem;

constexpr const char* pin = "7391";
constexpr const char* keyLabel = "CPS_PRIV_SIG";
constexpr const char* signatureLabel = "Certificat de Signature CPS";
constexpr const char* authenticationLabel = "Certificat d'Authentification CPS";

using testing_support::certificateFromDer;
using testing_support::verifiesSha256Rsa;
using testing_support::X509Owner;

// Copies the shared text reader's result into bytes, so file contents compare directly with
// attribute values read from the token.
Bytes readFile(const fs::path& file)
{
    const std::string content = testing_support::readFile(file);
    return Bytes(content.begin(), content.end());
}

// Wraps a word in single quotes so the shell passes a path or PIN containing spaces as one
// argument.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs the make-test-card script with the cardtool program named in its environment. All output is
// discarded, and the raw std::system status is returned, so callers can only rely on zero versus
// nonzero.
int makeTestCard(const fs::path& folder, const std::string& cardPin)
{
    const std::string command = "CARDTOOL=" + quoted(CARDTOOL_PROGRAM) + " " + quoted(MAKE_TEST_CARD) + " "
        + quoted(folder.string()) + " " + quoted(cardPin) + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

// Gives a null owner both when the file cannot be opened and when it holds no PEM certificate;
// callers assert on the result.
X509Owner readPem(const fs::path& file)
{
    const std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    return X509Owner(in ? PEM_read_X509(in.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
}

// Octet-string content of the certificate's extension with this OID, empty when absent.
Bytes extensionContent(X509* certificate, const char* oid)
{
    // The second argument 1 makes OBJ_txt2obj accept only a dotted numeric OID, not a short or
    // long name.
    const std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> object(OBJ_txt2obj(oid, 1), &ASN1_OBJECT_free);
    const int index = X509_get_ext_by_OBJ(certificate, object.get(), -1);
    if (index < 0)
        return {};
    const ASN1_OCTET_STRING* content = X509_EXTENSION_get_data(X509_get_ext(certificate, index));
    // Returns the extension's whole stored value, so the tests below read from fixed offsets into
    // it rather than from a parsed structure.
    return Bytes(content->data, content->data + content->length);
}

std::string nameEntry(const X509_NAME* name, int nid)
{
    // Looks only at the first entry with this NID. An absent entry and an empty one both give an
    // empty string.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    // The length comes from the ASN.1 string itself, so no terminator is needed and the bytes are
    // copied exactly as stored.
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
}

std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Two lowercase digits per byte, high nibble first: 0xA5 gives "a5". The lowercase form
    // matters because the result is compared as a string with value_hex texts from card.json.
    for (const unsigned char byte : bytes)
        text += {digits[byte >> 4], digits[byte & 15]};
    return text;
}

// The card, the loaded module and its initialised Cryptoki are shared by the whole suite. Each
// test gets a fresh session of its own.
class TestCard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_.emplace("kavo-card");
        // A failed ASSERT in a static set-up only returns early, leaving cryptoki_ empty; SetUp
        // then fails each test with its own message instead of dereferencing an empty optional.
        ASSERT_EQ(makeTestCard(card(), pin), 0) << "make-test-card failed, see " << card() / "work";
        ::setenv("SOFTHSM2_CONF", (card() / "softhsm2.conf").c_str(), 1);
        library_.emplace(SOFTHSM2_MODULE);
        // Cryptoki is built on the loaded library and must be released before it, which
        // TearDownTestSuite does in reverse order.
        cryptoki_.emplace(*library_);
        std::ifstream description(card() / "card.json");
        Json::CharReaderBuilder reader;
        std::string errors;
        // The parsed card.json supplies the token label, the signature certificate's expected
        // fields and the list of data objects used by the tests.
        ASSERT_TRUE(Json::parseFromStream(reader, description, &description_, &errors)) << errors;
    }

    static void TearDownTestSuite()
    {
        cryptoki_.reset();
        library_.reset();
        // The folder goes last because the token store inside it stays in use until the module is
        // finalised and unloaded.
        folder_.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(cryptoki_) << "no test card: its making failed (see the suite's set-up above)";
        // The slot is found again by token label for each test. The session opened here is
        // read-only and not logged in, so private objects stay hidden until a test calls login.
        const CK_SLOT_ID slot = cardtest::findTokenSlot(api(), description_["token_label"].asString());
        session_.emplace(api(), slot, CKF_SERIAL_SESSION);
    }

    static fs::path card()
    {
        return folder_->path() / "card";
    }
    static const CK_FUNCTION_LIST& api()
    {
        return cryptoki_->api();
    }

    // The plug-in's search for its signing key.
    std::vector<CK_OBJECT_HANDLE> findSigningKey()
    {
        cardtest::Template search;
        // The key must be a private token object carrying the exact key label; the tests expect
        // exactly one match after login and none before.
        search.number(CKA_CLASS, CKO_PRIVATE_KEY)
            .flag(CKA_TOKEN, true)
            .flag(CKA_PRIVATE, true)
            .text(CKA_LABEL, keyLabel);
        return session_->find(search);
    }

    std::vector<CK_OBJECT_HANDLE> findCertificate(const std::string& label)
    {
        cardtest::Template search;
        search.number(CKA_CLASS, CKO_CERTIFICATE).text(CKA_LABEL, label);
        return session_->find(search);
    }

    // The plug-in's search for data objects: class, private flag, token object, label.
    std::vector<CK_OBJECT_HANDLE> findData(const std::string& label, bool isPrivate)
    {
        cardtest::Template search;
        // The private flag is part of the query, so public and private objects sharing a label are
        // counted separately.
        search.number(CKA_CLASS, CKO_DATA).flag(CKA_PRIVATE, isPrivate).flag(CKA_TOKEN, true).text(CKA_LABEL, label);
        return session_->find(search);
    }

    static inline std::optional<testing_support::TempDir> folder_;
    static inline std::optional<cardtest::Pkcs11Library> library_;
    static inline std::optional<cardtest::Cryptoki> cryptoki_;
    static inline Json::Value description_;
    std::optional<cardtest::Session> session_;
};

TEST_F(TestCard, SignsWithTheCardKeyAndTheSignatureCertificateVerifies)
{
    session_->login(pin);
    const auto keys = findSigningKey();
    ASSERT_EQ(keys.size(), 1u);
    const auto certificates = findCertificate(signatureLabel);
    ASSERT_EQ(certificates.size(), 1u);
    const Bytes der = session_->attribute(certificates[0], CKA_VALUE);
    EXPECT_EQ(der, readFile(card() / "sig-cert.der"));

    const std::string text = "<ds:SignedInfo>canonical text to sign</ds:SignedInfo>";
    const Bytes data(text.begin(), text.end());
    // The token hashes with SHA-256 itself. A 256-byte signature means a 2048-bit modulus.
    const Bytes signature = session_->sign(CKM_SHA256_RSA_PKCS, keys[0], data);
    EXPECT_EQ(signature.size(), 256u);
    const X509Owner certificate = certificateFromDer(der);
    ASSERT_TRUE(certificate);
    EXPECT_TRUE(verifiesSha256Rsa(certificate.get(), data, signature));
    Bytes altered = data;
    // Flipping the lowest bit of the last byte must make verification fail, which shows the
    // positive check above is not vacuous.
    altered.back() ^= 1;
    EXPECT_FALSE(verifiesSha256Rsa(certificate.get(), altered, signature));
}

TEST_F(TestCard, HoldsBothCertificatesIssuedByTheTestCa)
{
    const X509Owner ca = readPem(card() / "ca.pem");
    ASSERT_TRUE(ca);
    for (const auto& [label, file] :
        {std::pair {signatureLabel, "sig-cert.der"}, {authenticationLabel, "auth-cert.der"}}) {
        const auto found = findCertificate(label);
        ASSERT_EQ(found.size(), 1u) << label;
        const Bytes der = session_->attribute(found[0], CKA_VALUE);
        EXPECT_EQ(der, readFile(card() / file)) << label;
        const X509Owner certificate = certificateFromDer(der);
        ASSERT_TRUE(certificate) << label;
        // X509_verify gives 1 only when the certificate's signature checks against the CA's public
        // key, and 0 or less otherwise.
        EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(ca.get())), 1) << label;
    }
}

TEST_F(TestCard, SignatureCertificateCarriesTheCardExtensionsAndNames)
{
    const X509Owner certificate = readPem(card() / "sig-cert.pem");
    ASSERT_TRUE(certificate);
    const Bytes cardType = extensionContent(certificate.get(), "1.2.250.1.71.1.2.2");
    // At least three bytes are required before index 2 is read.
    ASSERT_GE(cardType.size(), 3u);
    EXPECT_EQ(cardType[2], 0) << "card type CPS";
    const Bytes specialty = extensionContent(certificate.get(), "1.2.250.1.71.4.2.5");
    ASSERT_GT(specialty.size(), 4u);
    // The text after the first four bytes must equal the specialty written in card.json.
    EXPECT_EQ(std::string(specialty.begin() + 4, specialty.end()),
        description_["signature_certificate"]["specialty"].asString());

    const X509_NAME* subject = X509_get_subject_name(certificate.get());
    EXPECT_EQ(X509_NAME_entry_count(subject), 4);
    // The literal is split so the hex escape ends where intended: joined, the following 'd', 'e'
    // and 'c' would be read as further hex digits of the same escape.
    EXPECT_EQ(nameEntry(subject, NID_organizationalUnitName),
        "M\xC3\xA9"
        "decin");
    EXPECT_EQ(nameEntry(X509_get_issuer_name(certificate.get()), NID_commonName),
        description_["signature_certificate"]["issuer_cn"].asString());
}

TEST_F(TestCard, PrivateObjectsAppearOnlyAfterLogin)
{
    // Before login, the private key and the private data object are hidden, while the two public
    // objects sharing this label are visible.
    EXPECT_TRUE(findSigningKey().empty());
    EXPECT_TRUE(findData("CPS_INFO_PRIVEE", true).empty());
    EXPECT_EQ(findData("CPS_ACTIVITE_PS", false).size(), 2u);

    session_->login(pin);
    EXPECT_EQ(findSigningKey().size(), 1u);
    EXPECT_EQ(findData("CPS_INFO_PRIVEE", true).size(), 1u);
}

TEST_F(TestCard, DataObjectsHoldTheDescribedValues)
{
    session_->login(pin);
    // Objects are keyed by label and private flag, with multisets as values, because labels repeat
    // and the order in which the token returns objects is not fixed.
    std::map<std::pair<std::string, bool>, std::multiset<std::string>> described;
    for (const auto& object : description_["data_objects"])
        described[{object["label"].asString(), object["private"].asBool()}].insert(object["value_hex"].asString());
    // An empty description would make the loop below pass without checking anything.
    ASSERT_FALSE(described.empty());
    for (const auto& [query, values] : described) {
        std::multiset<std::string> read;
        for (const CK_OBJECT_HANDLE object : findData(query.first, query.second))
            read.insert(hex(session_->attribute(object, CKA_VALUE)));
        EXPECT_EQ(read, values) << query.first;
    }
}

// Bad input to the script is refused before anything is written.
TEST(MakeTestCard, RefusesBadInputAndKeepsExistingFiles)
{
    const testing_support::TempDir folder("kavo-card-input");
    // A PIN containing a letter and a five-digit PIN must both make the script fail, and the first
    // refusal must leave no target folder behind.
    EXPECT_NE(makeTestCard(folder.path() / "a", "12a4"), 0);
    EXPECT_NE(makeTestCard(folder.path() / "b", "12345"), 0);
    EXPECT_FALSE(fs::exists(folder.path() / "a"));

    const fs::path busy = folder.path() / "busy";
    fs::create_directory(busy);
    testing_support::writeFile(busy / "keep.txt", "keep");
    // An existing, non-empty folder is refused: its file keeps its content and no SoftHSM2
    // configuration is written into it.
    EXPECT_NE(makeTestCard(busy, pin), 0);
    EXPECT_EQ(readFile(busy / "keep.txt"), (Bytes {'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(busy / "softhsm2.conf"));
}

} // namespace

// Command 28 through the host harness: describing certificate files.

#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/test_certificates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <json/writer.h>

namespace {

using namespace testing_support;

} // namespace

namespace Json {

// Readable failure messages.
void PrintTo(const Value& value, std::ostream* out) { *out << value.toStyledString(); }

} // namespace Json

namespace {

// Selector of the certificate command; describe sends it once for each source text.
constexpr int kCertificateInfo = 28;

// Builds one name entry of the answer as an object of four members, e.g. entry(14, "C",
// "countryName", "FR") for the country.
Json::Value entry(int nid, const char* shortName, const char* longName, const char* data)
{
    Json::Value value(Json::objectValue);
    value["nid"] = nid;
    value["sn"] = shortName;
    value["ln"] = longName;
    value["data"] = data;
    return value;
}

// Keeps the entries in the given order; Json::Value compares arrays element by element, so a
// subject whose entries come in another order does not match.
Json::Value names(std::initializer_list<Json::Value> entries)
{
    Json::Value array(Json::arrayValue);
    for (const auto& item : entries)
        array.append(item);
    return array;
}

// Issuer of the test certificates, built once on the first call as a function-local static and
// returned by reference to every test.
const Json::Value& kavoTestCa()
{
    static const Json::Value issuer = names({entry(14, "C", "countryName", "FR"),
                                             entry(17, "O", "organizationName", "Kavo Test"),
                                             entry(13, "CN", "commonName", "Kavo Test CA")});
    return issuer;
}

// Each test gets its own host session and its own scratch folder for the files it makes.
class CertificateInfo : public ::testing::Test {
protected:
    // The answers to one script, one call per source text.
    HostResult describe(const std::vector<std::string>& sources) const
    {
        // One line per source, so result.json(i) is the answer to sources[i].
        std::vector<std::string> lines;
        for (const auto& source : sources)
            lines.push_back(call(kCertificateInfo, source));
        return session_.run(lines);
    }

    HostSession session_;
    TempDir files_;
};

TEST_F(CertificateInfo, DescribesDatesSubjectAndIssuer)
{
    const auto result = describe({"file:" + testCertificates().plain.string()});
    const Json::Value answer = result.json(0);
    EXPECT_EQ(answer["status"], "ok");
    const Json::Value& certificate = answer["certificate"];
    EXPECT_EQ(certificate["validity_date"]["begin"], "2024-03-01T09:05:07Z");
    EXPECT_EQ(certificate["validity_date"]["end"], "2034-03-01T09:05:07Z");
    EXPECT_EQ(certificate["subject"], names({entry(14, "C", "countryName", "FR"), entry(13, "CN", "commonName", "X")}));
    EXPECT_EQ(certificate["issuer"], kavoTestCa());
    // jsoncpp lists member names in sorted order, so this checks that the certificate holds
    // exactly these three members and nothing else.
    EXPECT_EQ(certificate.getMemberNames(), (std::vector<std::string>{"issuer", "subject", "validity_date"}));
}

// The same holder certificate as DER, as PEM, and as the first of several PEM certificates in one
// file must give equal answers.
TEST_F(CertificateInfo, DerAndPemFilesOfOneCertificateGiveOneAnswer)
{
    const auto result = describe({"file:" + testCertificates().holderDer.string(),
                                  "file:" + testCertificates().holder.string(),
                                  "file:" + testCertificates().several.string()});
    const Json::Value fromDer = result.json(0);
    EXPECT_EQ(fromDer["status"], "ok");
    EXPECT_EQ(fromDer["certificate"]["validity_date"]["end"], "2050-06-30T23:59:59Z");
    // The accented unit name is written as UTF-8 bytes in split literals: in "\xa9decine" the hex
    // escape would swallow the letters d, e and c.
    EXPECT_EQ(fromDer["certificate"]["subject"],
              names({entry(14, "C", "countryName", "FR"),
                     entry(17, "O", "organizationName", "Cabinet D'Alembert & Fils"),
                     entry(18, "OU", "organizationalUnitName", "Radiologie"),
                     entry(18, "OU", "organizationalUnitName", "M\xc3\xa9" "decine g\xc3\xa9n\xc3\xa9rale"),
                     entry(13, "CN", "commonName", "899700001234"), entry(100, "SN", "surname", "D'ALEMBERT"),
                     entry(99, "GN", "givenName", "JEAN")}));
    EXPECT_EQ(result.json(1), fromDer);
    EXPECT_EQ(result.json(2), fromDer) << "the first certificate of the file";
}

TEST_F(CertificateInfo, PathWithAccentedFolder)
{
    // The folder is made through a u8 path, but the source text at 636 spells it as raw UTF-8
    // bytes, with "e" split off so that it is not read as a hex digit; the test checks that such
    // bytes reach the same file.
    const auto folder = files_.path() / std::filesystem::path(u8"Dr Ren\u00e9e");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(testCertificates().plainDer, folder / "carte.der");
    const auto result = describe({"file:" + (files_.path().string() + "/Dr Ren\xc3\xa9" "e/carte.der")});
    EXPECT_EQ(result.json(0)["status"], "ok") << *result.answer(0);
}

struct FailureCase {
    const char* name;
    // The source text; "{certs}" stands for the test certificates' folder and "{files}" for a scratch folder.
    const char* source;
    const char* error;
};

class CertificateInfoFailure : public CertificateInfo, public ::testing::WithParamInterface<FailureCase> {};

// Replaces only the first occurrence of each marker, and leaves the text as it is when a marker is
// absent; e.g. "file:{files}/copy.DER" becomes the scratch folder's path followed by "/copy.DER".
std::string expand(std::string text, const std::string& certs, const std::string& files)
{
    for (const auto& [marker, value] : {std::pair<std::string, std::string>{"{certs}", certs}, {"{files}", files}}) {
        if (const auto at = text.find(marker); at != std::string::npos)
            text.replace(at, marker.size(), value);
    }
    return text;
}

TEST_P(CertificateInfoFailure, AnswersItsOwnError)
{
    // The case's files are made before the call: copy.DER holds real DER bytes under an upper-case
    // extension, folder.der is a directory, and pipe.pem is a FIFO that nothing writes to.
    writeFile(files_ / "copy.DER", readFile(testCertificates().holderDer));
    writeFile(files_ / "broken.der", "not a certificate");
    std::filesystem::create_directories(files_ / "folder.der");
    // ASSERT, so a case stops here rather than sending a path that is not a FIFO.
    ASSERT_EQ(::mkfifo((files_ / "pipe.pem").c_str(), 0600), 0);
    // 1024 * 1024 + 1 = 1048577 bytes, one byte over the 1 MiB named in the expected error.
    writeFile(files_ / "huge.pem", std::string(1024 * 1024 + 1, 'A'));
    writeFile(files_ / "broken.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    const std::string source =
        expand(GetParam().source, testCertificates().folder.string(), files_.path().string());
    const auto result = describe({source});
    const Json::Value answer = result.json(0);
    EXPECT_EQ(answer["status"], "error");
    EXPECT_EQ(answer["error"], GetParam().error);
    // An error answer carries only its status and its message.
    EXPECT_EQ(answer.size(), 2u);
}

// The cases pin down how the source is read: only the lower-case "file:" prefix finds a file, only
// a lower-case ".der" ending is read as DER, and a missing file is reported as "File not found"
// for ".der" but as a PEM open failure otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, CertificateInfoFailure,
    ::testing::Values(FailureCase{"bare_path_of_an_existing_file", "{certs}/plain.pem", "Certificate not found"},
                      FailureCase{"prefix_in_capitals", "FILE:{certs}/plain.pem", "Certificate not found"},
                      FailureCase{"empty_text", "", "Certificate not found"},
                      FailureCase{"missing_der_file", "file:{files}/absent.der", "File not found"},
                      FailureCase{"missing_pem_file", "file:{files}/absent.pem", "Failed open PEM file"},
                      FailureCase{"prefix_alone", "file:", "Failed open PEM file"},
                      FailureCase{"der_bytes_named_in_capitals", "file:{files}/copy.DER", "Failed parse PEM"},
                      FailureCase{"der_file_that_is_no_certificate", "file:{files}/broken.der", "Failed parse DER"},
                      FailureCase{"pem_file_that_is_no_certificate", "file:{files}/broken.pem", "Failed parse PEM"},
                      FailureCase{"folder", "file:{certs}", "Failed open PEM file"},
                      FailureCase{"folder_named_der", "file:{files}/folder.der", "File not found"},
                      FailureCase{"endless_device", "file:/dev/zero", "Not a regular file"},
                      FailureCase{"named_pipe_nobody_writes", "file:{files}/pipe.pem", "Not a regular file"},
                      FailureCase{"larger_than_a_certificate", "file:{files}/huge.pem",
                                  "File too large for a certificate (more than 1 MiB)"}),
    caseName);

// A source without the prefix gets the not-found answer, compared text for text with a stored
// expected file.
TEST_F(CertificateInfo, AnswersAreWrittenByTheJsonLibrary)
{
    const auto result = describe({"nothing"});
    EXPECT_TRUE(matchesExpectedFile(result.answer(0).value_or("(no answer)"), "certificate_not_found.json"));
}

} // namespace

// Command 28: the validity dates, subject and issuer of a certificate file, as JSON.

#include "certificates/certificate_file.h"
#include "certificates/commands.h"
#include "core/answers.h"
#include "core/host.h"

#include <json/value.h>

#include <exception>
#include <string>

namespace {

// Only a source beginning with "file:" names a certificate, and the rest of the string is taken as
// the path.
constexpr std::string_view kFilePrefix = "file:";

// Lists each entry of an X.509 name in order, with its numeric id, short and long type names, and
// its value as UTF-8. A name with no entries gives an empty array.
Json::Value nameEntries(const sslpp::Name& name)
{
    Json::Value entries(Json::arrayValue);
    for (int i = 0; i < name.entryCount(); ++i) {
        const sslpp::NameEntry entry = name.entry(i);
        const sslpp::Asn1Object type = entry.object();
        Json::Value item(Json::objectValue);
        item["nid"] = type.nid();
        item["sn"] = type.shortName();
        item["ln"] = type.longName();
        item["data"] = entry.data().utf8();
        entries.append(item);
    }
    return entries;
}

Json::Value describe(const sslpp::Certificate& certificate)
{
    Json::Value description(Json::objectValue);
    description["validity_date"]["begin"] = certificate.notBefore().text();
    description["validity_date"]["end"] = certificate.notAfter().text();
    description["subject"] = nameEntries(certificate.subjectName());
    description["issuer"] = nameEntries(certificate.issuerName());
    return description;
}

Json::Value certificateInfo(const std::string& source)
{
    // A source that does not begin with "file:" gets the same answer as a missing certificate.
    // "file:" with nothing after it is passed on to the reader.
    if (source.size() <= 4 || !source.starts_with(kFilePrefix))
        return answers::json::error("Certificate not found");
    const std::string path = source.substr(kFilePrefix.size());
    try {
        const sslpp::Certificate certificate = certificates::readCertificateFile(
            std::filesystem::path(std::u8string(path.begin(), path.end())));
        Json::Value answer = answers::json::status("ok");
        answer["certificate"] = describe(certificate);
        return answer;
    } catch (const std::exception& e) {
        return answers::json::error(e.what());
    } catch (...) {
        return answers::json::error("");
    }
}

} // namespace

// Parameter 1 is the source text, and the host receives the JSON built above.
void LibKavo_CertificateInfo(PaParams params)
{
    host::answerJson(params, certificateInfo(host::readTextUtf8(params, 1)));
}

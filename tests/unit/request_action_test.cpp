// Command 15's request names its service by its WS-Addressing action: the dump folder of the exchange is
// that service's, whatever prefixes the host wrote, and a folder of its own for a request no row knows.

#include "teleservice/request_action.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

namespace {

using testing_support::caseName;

constexpr const char* kSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kAddressing = "http://www.w3.org/2005/08/addressing";

// Builds a SOAP 1.2 envelope. An empty prefix declares the namespace as the default one, more is
// added inside the Envelope start tag for extra declarations, and the Header holds actionElement
// before an empty Body. For example, envelope("s", X) gives an s:Envelope declaring xmlns:s, then
// s:Header holding X, then s:Body.
std::string envelope(const std::string& envelopePrefix, const std::string& actionElement, const std::string& more = {})
{
    const std::string e = envelopePrefix.empty() ? "" : envelopePrefix + ":";
    const std::string declaration = envelopePrefix.empty() ? "xmlns" : "xmlns:" + envelopePrefix;
    return "<" + e + "Envelope " + declaration + "=\"" + kSoap + "\"" + more + "><" + e + "Header>" + actionElement +
           "</" + e + "Header><" + e + "Body/></" + e + "Envelope>";
}

// An Action element declaring its own namespace, the WS-Addressing one unless uri says otherwise.
// With an empty prefix it is again the default namespace.
std::string action(const std::string& prefix, const std::string& text, const std::string& uri = kAddressing)
{
    const std::string p = prefix.empty() ? "" : prefix + ":";
    const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    return "<" + p + "Action " + declaration + "=\"" + uri + "\">" + text + "</" + p + "Action>";
}

// name only labels the instantiated test through caseName. envelope is the request text, and
// folder is the expected dump folder.
struct ActionCase {
    const char* name;
    std::string envelope;
    std::string folder;
};

class RequestFolder : public ::testing::TestWithParam<ActionCase> {};

TEST_P(RequestFolder, IsTheServicesOfItsAction)
{
    EXPECT_EQ(teleservice::requestDumpFolder(GetParam().envelope), GetParam().folder);
}

using testing_support::PrintTo;

INSTANTIATE_TEST_SUITE_P(
    Envelopes, RequestFolder,
    ::testing::Values(
        ActionCase{"as_command_11_writes_it", envelope("soap", action("add", "urn:MT:3.0.0:LireMT")), "IMT"},
        ActionCase{"other_prefixes", envelope("s", action("wsa", "urn:HR:1.1.0:ConsulterHistorique")), "HRI"},
        ActionCase{"default_namespaces", envelope("", action("", "urn:aat:4.1.0:GetVersionsReferentiel")), "AAT1"},
        ActionCase{"prefix_declared_on_the_envelope",
                   envelope("soap", "<a:Action> urn:ald:1.0.0:lister\n</a:Action>",
                            std::string(" xmlns:a=\"") + kAddressing + "\""),
                   "ALD"},
        ActionCase{"unknown_action", envelope("soap", action("add", "urn:autre:1.0:Service")), "SendSoap"},
        ActionCase{"action_of_another_namespace", envelope("soap", action("add", "urn:MT:3.0.0:LireMT", "urn:x")),
                   "SendSoap"},
        ActionCase{"action_outside_the_header",
                   std::string("<soap:Envelope xmlns:soap=\"") + kSoap + "\"><soap:Body>" +
                       action("add", "urn:MT:3.0.0:LireMT") + "</soap:Body></soap:Envelope>",
                   "SendSoap"},
        ActionCase{"soap_1_1_envelope",
                   "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>" +
                       action("add", "urn:MT:3.0.0:LireMT") + "</soap:Header></soap:Envelope>",
                   "SendSoap"},
        ActionCase{"not_xml", "<commande15/", "SendSoap"}, ActionCase{"empty", "", "SendSoap"}),
    caseName);

} // namespace

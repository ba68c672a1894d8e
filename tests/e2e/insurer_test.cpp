// The local insurer itself (sim/insurer), through command 15: it accepts the assertion the test card
// signed, and answers a SOAP fault to a request it would not accept from a real professional.

#include "tests/support/host_session.h"
#include "tests/support/insurer.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace {

using namespace testing_support;

// Reads the expected insurer answer for a case name from the source tree; for example
// "hri/complete" reads sim/insurer/answers/hri/complete.xml, so the tests compare against the same
// files the insurer answers from.
std::string answerFile(const std::string& name)
{
    return readFile(sourceDir() / "sim" / "insurer" / "answers" / (name + ".xml"));
}

// One InsurerBundle serves every test in the process: the function-local static is built on the
// first call and kept until exit, and each answerTo session loads the plug-in from its path.
const InsurerBundle& bundle()
{
    static const InsurerBundle copy;
    return copy;
}

// The insurer's answer to the envelope: the result of command 15.
std::string answerTo(const std::string& envelope)
{
    HostSession session;
    session.usePlugin(bundle().pluginPath());
    // Command 9 first sets "URL" to the card insurer's address, so command 15 sends the envelope
    // there; the answer of command 15 is therefore result 1, whose "result" member holds the
    // insurer's text.
    const HostResult result = session.run({call(9, "URL", cardInsurer().lpsUrl()), call(15, envelope, "{}")});
    return result.json(1)["result"].asString();
}

std::string fault(const std::string& subcode, const std::string& reason)
{
    // The expected fault must match the insurer's answer byte for byte, because the tests compare
    // whole strings: one envelope namespace bound to three prefixes, with the subcode and the
    // French reason inserted as given.
    return R"(<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" )"
           R"(xmlns:env="http://www.w3.org/2003/05/soap-envelope" xmlns:S="http://www.w3.org/2003/05/soap-envelope">)"
           R"(<env:Body><S:Fault><S:Code><S:Value>S:Sender</S:Value><S:Subcode><S:Value>)" +
           subcode + R"(</S:Value></S:Subcode></S:Code><S:Reason><S:Text xml:lang="fr">)" + reason +
           "</S:Text></S:Reason></S:Fault></env:Body></soap:Envelope>";
}

// Only the first occurrence is replaced; throwing when `from` is absent stops a test rather than
// letting it send the signed envelope unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
        throw std::invalid_argument("no " + from);
    return text.replace(at, from.size(), to);
}

TEST(LocalInsurer, AcceptsTheAssertionTheCardSigned)
{
    EXPECT_EQ(answerTo(signedEnvelope()), answerFile("hri/complete"));
}

TEST(LocalInsurer, RefusesAnAssertionAlteredAfterSigning)
{
    EXPECT_EQ(answerTo(alteredEnvelope()), fault("wsse:FailedCheck", "Signature de l'assertion CPS invalide"));
}

TEST(LocalInsurer, RefusesAnUnknownAction)
{
    const std::string envelope =
        replaced(signedEnvelope(), "urn:HR:1.1.0:ConsulterHistorique", "urn:HR:9.9.9:ConsulterHistorique");
    EXPECT_EQ(answerTo(envelope),
              fault("wsa:ActionNotSupported", "Action inconnue : urn:HR:9.9.9:ConsulterHistorique"));
}

TEST(LocalInsurer, RefusesARequestWithoutAssertion)
{
    const std::string envelope = signedEnvelope();
    const auto from = envelope.find("<Assertion");
    // The cut runs from the first "<Assertion" to the end of the first "</Assertion>", closing tag
    // included, so the rest of the envelope stays as signed.
    const auto to = envelope.find("</Assertion>") + std::string("</Assertion>").size();
    EXPECT_EQ(answerTo(envelope.substr(0, from) + envelope.substr(to)),
              fault("wsse:InvalidSecurity", "Assertion CPS absente"));
}

TEST(LocalInsurer, RefusesAnAssertionIssuedLongAgo)
{
    // The IssueInstant is signed too: the time is checked before the signature.
    const std::string envelope = std::regex_replace(signedEnvelope(), std::regex(R"(IssueInstant="[^"]*")"),
                                                    R"(IssueInstant="2024-03-01T09:05:07Z")");
    // The reason echoes the IssueInstant exactly as it was written into the envelope.
    EXPECT_EQ(answerTo(envelope), fault("wsse:MessageExpired", "IssueInstant hors délai : 2024-03-01T09:05:07Z"));
}

} // namespace

/*
 * Builds benchmark inputs from repository files read under KAVO_BENCH_SOURCE_DIR and from repeated
 * patterns. These are SOAP envelopes of signed assertions and an item of awkward canonicalisation
 * cases, and HRI answers grown by cycling the insurer's ContexteMA blocks or padded with
 * degenerate care lines. Command parameters with many prefixes or many distinct elements are built
 * the same way. Inputs read once are kept as function-local statics, and a file that cannot be
 * read throws std::runtime_error.
 */
#include "bench/documents.h"

#include "utils/file.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace bench {

namespace {

// Each piece is a case exclusive canonicalisation handles: an unused namespace declaration to
// drop, attributes out of order, a comment, escaped text, a default namespace, and a prefix used
// by both an attribute and a child.
constexpr const char* kItem =
    R"(<wsa:Item xmlns:unused="urn:kavo:bench:unused" b="2" Id="_item" ds:Ref="#_item" a="1" xmlns:ds="http://www.w3.org/2000/09/xmldsig#">)"
    R"(<!-- a comment the canonical form drops -->)"
    R"(<wsa:To>https://services-ps.example/lps?a=1&amp;b=2</wsa:To>)"
    // A tab in an attribute value, which parsers turn into a space.
    "<Value xmlns=\"urn:kavo:bench\" kind=\"texte\ttabulé\">"
    R"(Électrocardiogramme &amp; compte rendu &lt;urgent&gt;</Value>)"
    R"(<ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>)"
    R"(</wsa:Item>)";

// The ContexteMA elements of an answer, one text each.
std::vector<std::string> contexts(const std::string& middle)
{
    std::vector<std::string> found;
    const std::string open = "<ns3:ContexteMA>";
    const std::string close = "</ns3:ContexteMA>";
    // Blocks are cut by text, not parsed. The next search starts at this block's close, and an
    // opening tag with no close after it ends the scan, dropping that last block.
    for (auto start = middle.find(open); start != std::string::npos; start = middle.find(open, start)) {
        const auto end = middle.find(close, start);
        if (end == std::string::npos)
            break;
        found.push_back(middle.substr(start, end + close.size() - start));
        start = end;
    }
    return found;
}

} // namespace

std::string sourceFile(const std::string& path)
{
    // readFile's empty result becomes an exception naming the path.
    auto text = utils::readFile(std::filesystem::path(KAVO_BENCH_SOURCE_DIR) / path);
    if (!text)
        throw std::runtime_error("cannot read " + path);
    return std::move(*text);
}

const std::string& signedAssertion()
{
    static const std::string assertion = sourceFile("tests/data/card_assertion_command10.xml");
    return assertion;
}

std::string canonicalisationDocument(std::size_t size)
{
    const std::string start = R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" )"
                              R"(xmlns:wsa="http://www.w3.org/2005/08/addressing"><soap:Body>)";
    const std::string end = "</soap:Body></soap:Envelope>";
    std::string document = start;
    // The closing tags count before each repeat, so the result is at least size bytes and passes
    // it by less than one repeat; a size below the bare envelope gives the envelope with no
    // repeat.
    while (document.size() + end.size() < size) {
        document += signedAssertion();
        document += kItem;
    }
    return document + end;
}

std::string hriAnswer(std::size_t size)
{
    const std::string complete = sourceFile("sim/insurer/answers/hri/complete.xml");
    // Everything from the first context up to CURMED's close is the middle whose blocks are
    // repeated; the head and tail around it are kept once.
    const auto first = complete.find("<ns3:ContexteMA>");
    const auto last = complete.find("</ns3:CURMED>");
    const std::string head = complete.substr(0, first);
    const std::string tail = complete.substr(last);
    const std::vector<std::string> blocks = contexts(complete.substr(first, last - first));

    std::string answer = head;
    // The i == 0 term always adds the first block, so a size below head plus tail still yields one
    // context. Later blocks cycle through the insurer's in order while the total stays within
    // size.
    for (std::size_t i = 0; i == 0 || answer.size() + blocks[i % blocks.size()].size() + tail.size() <= size; ++i)
        answer += blocks[i % blocks.size()];
    return answer + tail;
}

namespace {

// The minimal answer with one context of nature AM holding `lines`.
std::string hriWithLines(const std::string& lines)
{
    std::string answer = sourceFile("sim/insurer/answers/hri/minimal.xml");
    const std::string context = "<ns3:ContexteMA><ns3:Nature>AM</ns3:Nature>" + lines + "</ns3:ContexteMA>";
    // Inserted right before CURMED's closing tag, so the new context becomes its last child.
    return answer.insert(answer.find("</ns3:CURMED>"), context);
}

const std::string kWrittenLine = "<ns3:Soin><ns3:ActeFacture><ns3:Acte L=\"CCAM\"><ns3:Code>YYYY010</ns3:Code>"
                                 "<ns3:Libelle>Acte</ns3:Libelle></ns3:Acte></ns3:ActeFacture></ns3:Soin>";

} // namespace

std::string hriEmptyLines(std::size_t count)
{
    std::string lines;
    // Exact: four bytes per "<x/>" plus the written line.
    lines.reserve(count * 4 + kWrittenLine.size());
    for (std::size_t i = 0; i < count; ++i)
        lines += "<x/>";
    return hriWithLines(lines + kWrittenLine);
}

std::string hriNested(std::size_t depth)
{
    std::string nested;
    // Seven bytes per level: three for "<d>" and four for "</d>".
    nested.reserve(depth * 7);
    for (std::size_t i = 0; i < depth; ++i)
        nested += "<d>";
    for (std::size_t i = 0; i < depth; ++i)
        nested += "</d>";
    std::string line = kWrittenLine;
    // The nesting goes inside the Soin, right before its closing tag; depth 2 gives
    // ...<d><d></d></d></ns3:Soin>.
    return hriWithLines(line.insert(line.size() - std::string("</ns3:Soin>").size(), nested));
}

std::string hostPrefixes(std::size_t count)
{
    std::string declarations;
    std::string children;
    for (std::size_t i = 0; i < count; ++i) {
        // For i = 3 this adds xmlns:p3="urn:u3" and the child <p3:c/>.
        declarations += fmt::format(R"( xmlns:p{0}="urn:u{0}")", i);
        children += fmt::format("<p{}:c/>", i);
    }
    return "<Assertion><Notes" + declarations + ">" + children + "</Notes></Assertion>";
}

std::string assertionElements(std::size_t size)
{
    std::string elements;
    // Whole notes are added until size is reached, so the text may pass size by up to one note;
    // the number in each name keeps all names distinct.
    for (std::size_t n = 0; elements.size() < size; ++n)
        elements += fmt::format(R"(<Note{0} Type="texte">Compte rendu n° {0} &amp; suite</Note{0}>)", n);
    return elements;
}

std::string hostElements(const std::string& elements) { return "<Assertion>" + elements + "</Assertion>"; }

std::string assertionTemplate(const std::string& elements)
{
    return R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_modele" )"
           R"(IssueInstant="2024-03-01T09:00:00Z" Version="2.0">)"
           R"(<Issuer Format="urn:oasis:names:tc:SAML:1.1:nameid-format:X509SubjectName"/>)" +
           elements + "</Assertion>";
}

const std::string& hriInput()
{
    static const std::string input = sourceFile("tests/data/teleservice/hri.json");
    return input;
}

} // namespace bench

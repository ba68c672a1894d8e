// The insurer's HRI answer converted to the host's JSON text, compared with the JSON library's writing of
// the same answer (tests/support/hri_reference.h): the input's bytes as the answer, then an answer the
// input's bytes choose piece by piece, so that the fuzzer reaches deep into the rules. An answer the strict
// XML reader refuses must be one libxml2 refuses too (or one refused on purpose), and one it reads, one
// libxml2 reads. A difference in the text, in the failure or in the verdict ends the run.
#include "fuzz/target.h"

#include "hri/answer_json.h"
#include "tests/support/hri_reference.h"
#include "tests/support/xml_oracle.h"
#include "xml/reader.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The input read as a list of choices; zeros once it is used up.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
    bool yes() { return next() & 1; }
    // Yes but one time in eight (and once the input is used up).
    bool mostly() { return next() % 8 != 7; }
    unsigned below(unsigned count) { return next() % count; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A text of a few of the input's bytes: mostly characters (a byte above ASCII as the character of that
// value, a control as a reference to a character), now and then the byte itself, which may be no UTF-8 or
// a control XML forbids.
std::string text(Choices& choices)
{
    std::string out;
    for (unsigned length = choices.below(6); length > 0; --length) {
        const unsigned byte = choices.next();
        const bool raw = choices.below(32) == 0;
        if (byte == '<')
            out += "&lt;";
        else if (byte == '&')
            out += "&amp;";
        else if (byte == '"')
            out += "&quot;";
        else if (raw || (byte >= 0x20 && byte < 0x80) || byte == '\t' || byte == '\n' || byte == '\r')
            out += static_cast<char>(byte);
        else if (byte < 0x20)
            out += "&#" + std::to_string(byte + 0x20) + ";";
        else
            out += {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
    }
    return out;
}

std::string element(const std::string& name, const std::string& inside, const std::string& attributes = {})
{
    return "<ns3:" + name + attributes + ">" + inside + "</ns3:" + name + ">";
}

// The element when the input says so: an optional element half the time, a required one mostly.
std::string maybe(Choices& choices, const std::string& name, const std::string& inside)
{
    return choices.yes() ? element(name, inside) : std::string();
}

std::string mostly(Choices& choices, const std::string& name, const std::string& inside)
{
    return choices.mostly() ? element(name, inside) : std::string();
}

std::string coded(Choices& choices, const std::string& name)
{
    const std::string attribute = choices.yes() ? " L=\"" + text(choices) + "\"" : std::string();
    return element(name, mostly(choices, "Code", text(choices)) + mostly(choices, "Libelle", text(choices)), attribute);
}

std::string service(Choices& choices)
{
    return maybe(choices, "Date", text(choices)) + maybe(choices, "Risque", text(choices)) +
           maybe(choices, "Exoneration", text(choices));
}

std::string billedService(Choices& choices)
{
    std::string inside = service(choices) + maybe(choices, "Coefficient", text(choices));
    if (choices.mostly())
        inside += coded(choices, "Nature");
    if (choices.yes())
        inside += coded(choices, "AttributProf");
    std::string detail = choices.mostly() ? coded(choices, "Delivre") : std::string();
    detail += mostly(choices, "Quantite", text(choices));
    return element("PrestationFacturee", inside + mostly(choices, "DetailDePrestation", detail));
}

std::string careLine(Choices& choices)
{
    std::string inside;
    for (unsigned parts = choices.below(4); parts > 0; --parts) {
        switch (choices.below(6)) {
        case 0:
            inside += coded(choices, "Cadre");
            break;
        case 1:
            inside += billedService(choices);
            break;
        case 2: {
            const std::string act = service(choices);
            inside += element("ActeFacture", act + (choices.mostly() ? coded(choices, "Acte") : std::string()));
            break;
        }
        case 3:
            inside += maybe(choices, "Executant", coded(choices, "AttributProf"));
            break;
        case 4:
            inside += element("Nature", text(choices));
            break;
        default:
            inside += text(choices);
        }
    }
    return element(choices.yes() ? "Soin" : "Sejour", inside);
}

std::string stoppage(Choices& choices)
{
    const std::string period = mostly(choices, "Debut", text(choices)) + mostly(choices, "Fin", text(choices));
    const std::string quantity = mostly(choices, "PrestationFacturee", mostly(choices, "Quantite", text(choices)));
    return mostly(choices, "ArretDeTravail", period) +
           maybe(choices, "RepriseActivite", maybe(choices, "Type", text(choices))) +
           mostly(choices, "ServiceFacture", mostly(choices, "Date", text(choices))) +
           mostly(choices, "Execution", text(choices) + mostly(choices, "Indemnite", service(choices) + quantity));
}

std::string stay(Choices& choices)
{
    const std::string period = mostly(choices, "Debut", text(choices)) + mostly(choices, "Fin", text(choices));
    return mostly(choices, "Hospitalisation", period) + mostly(choices, "ServiceFacture", service(choices));
}

std::string context(Choices& choices)
{
    static const char* const natures[] = {"AM", "TR", "LB", "OF", "RD", "IJ", "CP", "XX", "", "Am"};
    const unsigned pick = choices.below(11);
    const std::string nature = pick < 10 ? natures[pick] : text(choices);
    std::string inside = choices.mostly() ? element("Nature", nature) : std::string();
    if (nature == "IJ")
        inside += stoppage(choices);
    else if (nature == "CP")
        inside += stay(choices);
    for (unsigned lines = choices.below(5); lines > 0; --lines)
        inside += careLine(choices);
    return element("ContexteMA", inside);
}

std::string answer(Choices& choices)
{
    std::string record = mostly(choices, "Date", text(choices)) + mostly(choices, "Fonction", text(choices)) +
                         mostly(choices, "Couverture",
                                "<ns3:Assureur><ns3:Pmorale>" + mostly(choices, "RaisonSociale", text(choices)) +
                                    "</ns3:Pmorale></ns3:Assureur>");
    for (unsigned items = choices.below(10); items > 0; --items) {
        if (choices.below(4) == 0) {
            const std::string q = choices.yes() ? " Q=\"" + text(choices) + "\"" : std::string();
            record += element("Completude",
                              mostly(choices, "Debut", text(choices)) + mostly(choices, "Fin", text(choices)), q);
        } else {
            record += context(choices);
        }
    }
    const std::string body =
        choices.below(16) == 15
            ? "<S:Fault><S:Code><S:Subcode><S:Value>" + text(choices) +
                  "</S:Value></S:Subcode></S:Code><S:Reason><S:Text>" + text(choices) + "</S:Text></S:Reason></S:Fault>"
            : "<ns4:ConsulterHistoriqueResponse>" + element("CURMED", record) + "</ns4:ConsulterHistoriqueResponse>";
    return R"(<soap:Envelope xmlns:soap="urn:s" xmlns:env="urn:s" xmlns:S="urn:s" xmlns:ns3="urn:c" )"
           R"(xmlns:ns4="urn:h"><env:Body>)" +
           body + "</env:Body></soap:Envelope>";
}

template <typename Convert>
std::string outcome(const Convert& convert)
{
    try {
        return convert();
    } catch (const xml::NotWellFormed&) {
        throw;
    } catch (const std::exception& e) {
        return std::string("failure: ") + e.what();
    }
}

[[noreturn]] void stop(const char* what, const std::string& answer, const std::string& detail)
{
    std::fprintf(stderr, "hri_answer: %s\nanswer:\n%s\n%s\n", what, answer.c_str(), detail.c_str());
    std::abort();
}

// The strict reader's verdict against libxml2's.
void judge(const std::string& answer)
{
    try {
        xml::checkWellFormed(answer);
    } catch (const xml::NotWellFormed& e) {
        if (!testing_support::refusalAgrees(answer))
            stop("a document libxml2 reads was refused", answer, e.what());
        return;
    }
    if (!testing_support::libxml2WellFormed(answer))
        stop("a document libxml2 refuses was read", answer, "");
}

void compare(const std::string& answer)
{
    judge(answer);
    std::string reply = answer;
    std::string ours;
    try {
        ours = outcome([&] { return hri::answerJson(reply); });
    } catch (const xml::NotWellFormed&) {
        return; // judged above
    }
    const std::string library = outcome([&] { return testing_support::referenceHriJson(answer); });
    if (ours != library)
        stop("the texts differ", answer, "ours:\n" + ours + "\nthe library's:\n" + library);
}

} // namespace

KAVO_FUZZ_TARGET("hri_answer")(const std::uint8_t* data, std::size_t size)
{
    compare(std::string(fuzz::text(data, size)));
    Choices choices(data, size);
    compare(answer(choices));
    return 0;
}

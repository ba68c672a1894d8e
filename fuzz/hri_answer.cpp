// The insurer's HRI answer converted to the host's JSON text, compared with the JSON library's writing of
// the same answer (tests/support/hri_reference.h): the input's bytes as the answer, then an answer the
// input's bytes choose piece by piece, so that the fuzzer reaches deep into the rules. A difference in the
// text or in the failure ends the run.
#include "fuzz/target.h"

#include "teleservice/hri_converter.h"
#include "tests/support/hri_reference.h"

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

// A text of a few of the input's bytes, any byte allowed but the markup's own.
std::string text(Choices& choices)
{
    std::string out;
    for (unsigned length = choices.below(6); length > 0; --length) {
        const char byte = static_cast<char>(choices.next());
        switch (byte) {
        case '<':
            out += "&lt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\0':
            out += "&#1;";
            break;
        default:
            out += byte;
        }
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
    } catch (const std::exception& e) {
        return std::string("failure: ") + e.what();
    }
}

// A document cut short or malformed is refused before any conversion: only the others are compared.
bool refusedWhole(const std::string& answer, const std::string& ours)
{
    if (!testing_support::malformedHriAnswer(answer))
        return false;
    if (!ours.starts_with("failure: La réponse HRI n'est pas un document XML complet")) {
        std::fprintf(stderr, "hri_answer: a malformed answer was not refused\nanswer:\n%s\nours:\n%s\n", answer.c_str(),
                     ours.c_str());
        std::abort();
    }
    return true;
}

void compare(const std::string& answer)
{
    std::string reply = answer;
    const std::string ours = outcome([&] { return teleservice::hriAnswerJson(reply); });
    if (refusedWhole(answer, ours))
        return;
    const std::string library = outcome([&] { return testing_support::referenceHriJson(answer); });
    if (ours != library) {
        std::fprintf(stderr, "hri_answer: the texts differ\nanswer:\n%s\nours:\n%s\nthe library's:\n%s\n",
                     answer.c_str(), ours.c_str(), library.c_str());
        std::abort();
    }
}

} // namespace

KAVO_FUZZ_TARGET("hri_answer")(const std::uint8_t* data, std::size_t size)
{
    compare(std::string(fuzz::text(data, size)));
    Choices choices(data, size);
    compare(answer(choices));
    return 0;
}

#include "teleservice/hri_record.h"

#include "teleservice/hri_children.h"
#include "teleservice/xml_path.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace teleservice::hri {

namespace {

constexpr const char* kNature = "ns3:Nature";

// The element's text as textOf reads it (an element's own text, else its first text child), where the
// document holds it.
const char* textIn(pugi::xml_node element) { return element.child_value(); }

// The library's own look-up finds the first child of that name: only elements have one (hri_children.h).
Coded coded(pugi::xml_node element)
{
    Coded value;
    value.l = element.attribute("L").value();
    value.code = textIn(required(element.child("ns3:Code"), "ns3:Code"));
    value.libelle = textIn(required(element.child("ns3:Libelle"), "ns3:Libelle"));
    return value;
}

Completude completude(pugi::xml_node element)
{
    const Children children(element);
    Completude value;
    value.q = element.attribute("Q").value();
    value.debut = textIn(required(children[Name::debut], "ns3:Debut"));
    value.fin = textIn(required(children[Name::fin], "ns3:Fin"));
    return value;
}

// The fields the element has replace those already there; the others stay.
void readService(Service& target, const Children& element)
{
    if (const pugi::xml_node date = element[Name::date])
        target.date = textIn(date);
    if (const pugi::xml_node risque = element[Name::risque])
        target.risque = textIn(risque);
    if (const pugi::xml_node exoneration = element[Name::exoneration])
        target.exoneration = textIn(exoneration);
}

enum class LineRule { nature, delivered, executant }; // "AM" and "TR"; "LB" and "OF"; "RD"

// What every nature with care lines reads first.
void readLine(CareLine& entry, const Children& line, const Children& billed)
{
    if (const pugi::xml_node cadre = line[Name::cadre])
        entry.cadre = coded(cadre);
    if (line[Name::prestationFacturee]) {
        entry.nature = "Prestation";
        readService(entry.service, billed);
        if (const pugi::xml_node coefficient = billed[Name::coefficient])
            entry.coefficient = textIn(coefficient);
    }
    if (const pugi::xml_node act = line[Name::acteFacture]) {
        const Children acts(act);
        entry.nature = "Acte";
        readService(entry.service, acts);
        entry.data = coded(required(acts[Name::acte], "ns3:Acte"));
    }
}

// What the nature's own rule adds to the same line afterwards.
void readLineByRule(LineRule rule, CareLine& entry, const Children& line, const Children& billed)
{
    const bool hasBilled = static_cast<bool>(line[Name::prestationFacturee]);
    switch (rule) {
    case LineRule::nature:
        if (hasBilled)
            entry.data = coded(required(billed[Name::nature], kNature));
        if (const pugi::xml_node executant = line[Name::executant])
            entry.executant = coded(required(executant.child("ns3:AttributProf"), "ns3:Executant/ns3:AttributProf"));
        return;
    case LineRule::delivered:
        // The "Cadre" is read again as the first reading read it.
        if (hasBilled) {
            const Children detail(required(billed[Name::detailDePrestation], "ns3:DetailDePrestation"));
            entry.data = coded(required(detail[Name::delivre], "ns3:Delivre"));
            entry.quantite = textIn(required(detail[Name::quantite], "ns3:Quantite"));
            readService(entry.service, billed);
        }
        return;
    case LineRule::executant:
        if (!hasBilled)
            return;
        if (const pugi::xml_node nature = billed[Name::nature])
            entry.data = coded(nature);
        if (const pugi::xml_node executant = billed[Name::attributProf])
            entry.executant = coded(executant);
        return;
    }
}

// The care lines of a context: its child elements but the first "ns3:Nature". The conversion reads all
// lines once, then all lines again by the nature's rule: here each line is read both ways in one visit,
// and a failure of the second reading waits until every line had its first, so the failure that ends the
// command is the one the two rounds would meet first.
// `lines` is room the contexts share for their lines.
std::vector<CareLine> careLines(pugi::xml_node context, LineRule rule, std::vector<pugi::xml_node>& lines)
{
    lines.clear();
    bool natureSeen = false;
    for (pugi::xml_node child = context.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!natureSeen && nameOf(child) == Name::nature)
            natureSeen = true;
        else
            lines.push_back(child);
    }
    std::vector<CareLine> entries(lines.size());
    std::exception_ptr secondFailure;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Children line(lines[i]);
        const Children billed(line[Name::prestationFacturee]);
        readLine(entries[i], line, billed);
        if (secondFailure)
            continue;
        try {
            readLineByRule(rule, entries[i], line, billed);
        } catch (const std::exception&) {
            secondFailure = std::current_exception();
        }
    }
    if (secondFailure)
        std::rethrow_exception(secondFailure);
    return entries;
}

Stoppage arret(pugi::xml_node context)
{
    const Children children(context);
    Stoppage value;
    const Children period(required(children[Name::arretDeTravail], "ns3:ArretDeTravail"));
    value.debut = textIn(required(period[Name::debut], "ns3:Debut"));
    value.fin = textIn(required(period[Name::fin], "ns3:Fin"));
    if (const pugi::xml_node type = children[Name::repriseActivite].child("ns3:Type"))
        value.typeReprise = textIn(type);
    value.serviceFactureDate =
        textIn(required(children[Name::serviceFacture].child("ns3:Date"), "ns3:ServiceFacture/ns3:Date"));
    const pugi::xml_node first =
        required(children[Name::execution], "ns3:Execution").find_child([](pugi::xml_node child) {
            return child.type() == pugi::node_element;
        });
    const Children execution(first);
    readService(value.execution, execution);
    value.quantite = textIn(
        required(execution[Name::prestationFacturee].child("ns3:Quantite"), "ns3:PrestationFacturee/ns3:Quantite"));
    return value;
}

Stay hospitalisation(pugi::xml_node context)
{
    const Children children(context);
    const Children stay(children[Name::hospitalisation]);
    Stay value;
    value.debut = textIn(required(stay[Name::debut], "ns3:Hospitalisation/ns3:Debut"));
    value.fin = textIn(required(stay[Name::fin], "ns3:Hospitalisation/ns3:Fin"));
    readService(value.serviceFacture, Children(required(children[Name::serviceFacture], "ns3:ServiceFacture")));
    // Every child is looked in, whatever its name: the last "ns3:Cadre" found is the one kept.
    for (pugi::xml_node child = context.first_child(); child; child = child.next_sibling()) {
        if (const pugi::xml_node cadre = child.child("ns3:Cadre"))
            value.executionCadre = coded(cadre);
    }
    return value;
}

void storeContext(std::map<std::string_view, Contexts>& contexts, pugi::xml_node context,
                  std::vector<pugi::xml_node>& lines)
{
    const std::string_view nature = textIn(required(context.child(kNature), kNature));
    Contexts& stored = contexts[nature];
    if (nature == "AM" || nature == "TR") {
        stored.kind = Kind::careLines;
        stored.lines = careLines(context, LineRule::nature, lines);
    } else if (nature == "LB" || nature == "OF") {
        stored.kind = Kind::careLines;
        stored.lines = careLines(context, LineRule::delivered, lines);
    } else if (nature == "RD") {
        stored.kind = Kind::careLines;
        stored.lines = careLines(context, LineRule::executant, lines);
    } else if (nature == "IJ") {
        stored.kind = Kind::stoppages;
        stored.stoppages.push_back(arret(context));
    } else if (nature == "CP") {
        stored.kind = Kind::stays;
        stored.stays.push_back(hospitalisation(context));
    }
}

[[noreturn]] void throwFault(pugi::xml_node document)
{
    const std::string fault = "soap:Envelope/env:Body/S:Fault";
    const std::string code = textOf(findPath(document, fault + "/S:Code/S:Subcode/S:Value"));
    const std::string reason = textOf(findPath(document, fault + "/S:Reason/S:Text"));
    throw std::runtime_error(code + " - " + reason);
}

} // namespace

Record readRecord(const pugi::xml_document& answer)
{
    if (hasPath(answer, "soap:Envelope/env:Body/S:Fault"))
        throwFault(answer);
    const pugi::xml_node response = findPath(answer, "soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse");
    const pugi::xml_node record = findPath(response, "ns3:CURMED");

    Record value;
    std::vector<pugi::xml_node> lines;
    value.date = textIn(findPath(record, "ns3:Date"));
    value.fonction = textIn(findPath(record, "ns3:Fonction"));
    value.raisonSociale = textIn(findPath(record, "ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale"));
    for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
        const std::string_view name = child.name();
        if (name == "ns3:Completude")
            value.completudes.push_back(completude(child));
        else if (name == "ns3:ContexteMA")
            storeContext(value.contexts, child, lines);
    }
    return value;
}

} // namespace teleservice::hri

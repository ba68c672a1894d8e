#include "teleservice/hri_record.h"

#include "teleservice/xml_path.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace teleservice::hri {

namespace {

constexpr const char* kNature = "ns3:Nature";

bool named(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

Coded coded(pugi::xml_node element)
{
    const auto [code, libelle] = firstChildren<2>(element, {"ns3:Code", "ns3:Libelle"});
    Coded value;
    value.l = element.attribute("L").value();
    value.code = textIn(required(code, "ns3:Code"));
    value.libelle = textIn(required(libelle, "ns3:Libelle"));
    return value;
}

Completude completude(pugi::xml_node element)
{
    const auto [debut, fin] = firstChildren<2>(element, {"ns3:Debut", "ns3:Fin"});
    Completude value;
    value.q = element.attribute("Q").value();
    value.debut = textIn(required(debut, "ns3:Debut"));
    value.fin = textIn(required(fin, "ns3:Fin"));
    return value;
}

// The fields the element has replace those already there; the others stay.
void readService(Service& target, pugi::xml_node element)
{
    const auto [date, risque, exoneration] = firstChildren<3>(element, {"ns3:Date", "ns3:Risque", "ns3:Exoneration"});
    if (date)
        target.date = textIn(date);
    if (risque)
        target.risque = textIn(risque);
    if (exoneration)
        target.exoneration = textIn(exoneration);
}

// Calls `visit` with each care line of a context and its entry: the child elements, leaving out the first
// "ns3:Nature".
template <typename Visit>
void forEachLine(pugi::xml_node context, std::vector<CareLine>& lines, const Visit& visit)
{
    bool natureSeen = false;
    std::size_t index = 0;
    for (pugi::xml_node child = context.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!natureSeen && named(child, kNature)) {
            natureSeen = true;
            continue;
        }
        visit(child, lines[index++]);
    }
}

std::vector<CareLine> emptyLines(pugi::xml_node context)
{
    std::size_t count = 0;
    bool natureSeen = false;
    for (pugi::xml_node child = context.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!natureSeen && named(child, kNature))
            natureSeen = true;
        else
            ++count;
    }
    return std::vector<CareLine>(count);
}

// What every nature with care lines starts from.
std::vector<CareLine> prestations(pugi::xml_node context)
{
    std::vector<CareLine> lines = emptyLines(context);
    forEachLine(context, lines, [](pugi::xml_node line, CareLine& entry) {
        const auto [cadre, billed, act] =
            firstChildren<3>(line, {"ns3:Cadre", "ns3:PrestationFacturee", "ns3:ActeFacture"});
        if (cadre)
            entry.cadre = coded(cadre);
        if (billed) {
            entry.nature = "Prestation";
            readService(entry.service, billed);
            if (const pugi::xml_node coefficient = childNamed(billed, "ns3:Coefficient"))
                entry.coefficient = textIn(coefficient);
        }
        if (act) {
            entry.nature = "Acte";
            readService(entry.service, act);
            entry.data = coded(required(childNamed(act, "ns3:Acte"), "ns3:Acte"));
        }
    });
    return lines;
}

// "AM", "TR".
std::vector<CareLine> naturePrestations(pugi::xml_node context)
{
    std::vector<CareLine> lines = prestations(context);
    forEachLine(context, lines, [](pugi::xml_node line, CareLine& entry) {
        const auto [billed, executant] = firstChildren<2>(line, {"ns3:PrestationFacturee", "ns3:Executant"});
        if (billed)
            entry.data = coded(required(childNamed(billed, kNature), kNature));
        if (executant)
            entry.executant =
                coded(required(childNamed(executant, "ns3:AttributProf"), "ns3:Executant/ns3:AttributProf"));
    });
    return lines;
}

// "LB", "OF".
std::vector<CareLine> deliveredPrestations(pugi::xml_node context)
{
    std::vector<CareLine> lines = prestations(context);
    forEachLine(context, lines, [](pugi::xml_node line, CareLine& entry) {
        const auto [cadre, billed] = firstChildren<2>(line, {"ns3:Cadre", "ns3:PrestationFacturee"});
        if (cadre)
            entry.cadre = coded(cadre);
        if (billed) {
            const pugi::xml_node detail =
                required(childNamed(billed, "ns3:DetailDePrestation"), "ns3:DetailDePrestation");
            const auto [delivered, quantity] = firstChildren<2>(detail, {"ns3:Delivre", "ns3:Quantite"});
            entry.data = coded(required(delivered, "ns3:Delivre"));
            entry.quantite = textIn(required(quantity, "ns3:Quantite"));
            readService(entry.service, billed);
        }
    });
    return lines;
}

// "RD".
std::vector<CareLine> executantPrestations(pugi::xml_node context)
{
    std::vector<CareLine> lines = prestations(context);
    forEachLine(context, lines, [](pugi::xml_node line, CareLine& entry) {
        const pugi::xml_node billed = childNamed(line, "ns3:PrestationFacturee");
        if (!billed)
            return;
        const auto [nature, executant] = firstChildren<2>(billed, {kNature, "ns3:AttributProf"});
        if (nature)
            entry.data = coded(nature);
        if (executant)
            entry.executant = coded(executant);
    });
    return lines;
}

Stoppage arret(pugi::xml_node context)
{
    const auto [stoppage, resumption, service, execution] =
        firstChildren<4>(context, {"ns3:ArretDeTravail", "ns3:RepriseActivite", "ns3:ServiceFacture", "ns3:Execution"});
    Stoppage value;
    const pugi::xml_node period = required(stoppage, "ns3:ArretDeTravail");
    const auto [debut, fin] = firstChildren<2>(period, {"ns3:Debut", "ns3:Fin"});
    value.debut = textIn(required(debut, "ns3:Debut"));
    value.fin = textIn(required(fin, "ns3:Fin"));
    if (const pugi::xml_node type = childNamed(resumption, "ns3:Type"))
        value.typeReprise = textIn(type);
    value.serviceFactureDate = textIn(required(childNamed(service, "ns3:Date"), "ns3:ServiceFacture/ns3:Date"));
    const pugi::xml_node first = required(execution, "ns3:Execution").find_child([](pugi::xml_node child) {
        return child.type() == pugi::node_element;
    });
    readService(value.execution, first);
    value.quantite = textIn(findPath(first, "ns3:PrestationFacturee/ns3:Quantite"));
    return value;
}

Stay hospitalisation(pugi::xml_node context)
{
    const auto [stay, service] = firstChildren<2>(context, {"ns3:Hospitalisation", "ns3:ServiceFacture"});
    Stay value;
    value.debut = textIn(required(childNamed(stay, "ns3:Debut"), "ns3:Hospitalisation/ns3:Debut"));
    value.fin = textIn(required(childNamed(stay, "ns3:Fin"), "ns3:Hospitalisation/ns3:Fin"));
    readService(value.serviceFacture, required(service, "ns3:ServiceFacture"));
    // Every child is looked in, whatever its name: the last "ns3:Cadre" found is the one kept.
    for (pugi::xml_node child = context.first_child(); child; child = child.next_sibling()) {
        if (const pugi::xml_node cadre = childNamed(child, "ns3:Cadre"))
            value.executionCadre = coded(cadre);
    }
    return value;
}

void storeContext(std::map<std::string_view, Contexts>& contexts, pugi::xml_node context)
{
    const std::string_view nature = textIn(required(childNamed(context, kNature), kNature));
    Contexts& stored = contexts[nature];
    if (nature == "AM" || nature == "TR") {
        stored.kind = Kind::careLines;
        stored.lines = naturePrestations(context);
    } else if (nature == "LB" || nature == "OF") {
        stored.kind = Kind::careLines;
        stored.lines = deliveredPrestations(context);
    } else if (nature == "RD") {
        stored.kind = Kind::careLines;
        stored.lines = executantPrestations(context);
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
    value.date = textIn(findPath(record, "ns3:Date"));
    value.fonction = textIn(findPath(record, "ns3:Fonction"));
    value.raisonSociale = textIn(findPath(record, "ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale"));
    for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (named(child, "ns3:Completude"))
            value.completudes.push_back(completude(child));
        else if (named(child, "ns3:ContexteMA"))
            storeContext(value.contexts, child);
    }
    return value;
}

} // namespace teleservice::hri

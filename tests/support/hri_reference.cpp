// The HRI answer converted as command 5 first did it, kept as the reference the plug-in's own writer is
// compared with: the answer parsed with pugixml's default options, converted into the JSON library's
// values and written with its default stream writer.

#include "tests/support/hri_reference.h"

#include <json/value.h>
#include <json/writer.h>
#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace testing_support {

namespace {

// The conversion's path rule: names as written, prefixes included; each step goes to the first child
// element of that name; a missing one fails with the path asked for.
pugi::xml_node childNamed(pugi::xml_node element, std::string_view name)
{
    // Only element nodes are compared, by their full prefixed name, so "Code" never matches
    // "ns3:Code". A miss gives pugixml's null node, which tests false.
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    }
    return {};
}

pugi::xml_node follow(pugi::xml_node element, std::string_view path)
{
    // Each pass takes one segment: "a/b" takes child a, drops "a/", then takes child b and stops
    // at the last segment. A null node ends the loop early, so a missing step anywhere yields
    // null.
    while (element) {
        const auto slash = path.find('/');
        element = childNamed(element, path.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return element;
}

pugi::xml_node findPath(pugi::xml_node element, std::string_view path)
{
    const pugi::xml_node found = follow(element, path);
    // The message names the whole path asked for, not the step that was missing.
    if (!found)
        throw std::runtime_error("Paramètre XML : Valeur " + std::string(path) + " manquante ou non trouve.");
    return found;
}

bool hasPath(pugi::xml_node element, std::string_view path) { return static_cast<bool>(follow(element, path)); }

// An element with no text gives an empty string.
std::string textOf(pugi::xml_node element) { return element.text().get(); }

// Every leaf of the result is a JSON text.
Json::Value text(pugi::xml_node element) { return textOf(element); }

Json::Value codedValue(pugi::xml_node element)
{
    Json::Value value(Json::objectValue);
    // A missing L attribute gives an empty string, not an absent member.
    value["L"] = element.attribute("L").value();
    value["Code"] = text(findPath(element, "ns3:Code"));
    value["Libelle"] = text(findPath(element, "ns3:Libelle"));
    return value;
}

Json::Value completude(pugi::xml_node element)
{
    Json::Value value(Json::objectValue);
    value["Q"] = element.attribute("Q").value();
    value["Debut"] = text(findPath(element, "ns3:Debut"));
    value["Fin"] = text(findPath(element, "ns3:Fin"));
    return value;
}

void serviceFacture(Json::Value& target, pugi::xml_node element)
{
    // Each of these is optional: only those present are copied, so absent ones stay out of the
    // object instead of appearing as null.
    static constexpr std::pair<const char*, const char*> kFields[] = {
        {"ns3:Date", "Date"}, {"ns3:Risque", "Risque"}, {"ns3:Exoneration", "Exoneration"}};
    for (const auto& [elementName, member] : kFields) {
        if (const pugi::xml_node child = childNamed(element, elementName))
            target[member] = text(child);
    }
}

// Calls `visit` with each care line of a context and its index: the child elements, leaving out the first
// "ns3:Nature". An entry of the array comes to exist only when something is written into it.
template <typename Visit>
void forEachLine(pugi::xml_node context, const Visit& visit)
{
    // Indexes count element lines only and skip just the first ns3:Nature, so a later ns3:Nature
    // counts as a line. Every pass over the same context yields the same indexes, which lets the
    // callers below write several passes into the same entries.
    bool natureSeen = false;
    Json::ArrayIndex index = 0;
    for (const pugi::xml_node child : context.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!natureSeen && std::string_view(child.name()) == "ns3:Nature") {
            natureSeen = true;
            continue;
        }
        visit(child, index++);
    }
}

Json::Value prestations(pugi::xml_node context)
{
    Json::Value lines(Json::arrayValue);
    // Writing lines[k] grows the array up to k. With three lines where only the last has a Cadre,
    // the array is [null, null, {...}], and a trailing line with nothing written leaves no entry.
    forEachLine(context, [&](pugi::xml_node line, Json::ArrayIndex k) {
        if (const pugi::xml_node cadre = childNamed(line, "ns3:Cadre"))
            lines[k]["Cadre"] = codedValue(cadre);
        if (const pugi::xml_node billed = childNamed(line, "ns3:PrestationFacturee")) {
            // When a line holds both a billed service and an act, the act's fields are written
            // afterwards, so its Nature and any shared dates win.
            lines[k]["Nature"] = "Prestation";
            serviceFacture(lines[k], billed);
            if (const pugi::xml_node coefficient = childNamed(billed, "ns3:Coefficient"))
                lines[k]["Coefficient"] = text(coefficient);
        }
        if (const pugi::xml_node act = childNamed(line, "ns3:ActeFacture")) {
            lines[k]["Nature"] = "Acte";
            serviceFacture(lines[k], act);
            lines[k]["Data"] = codedValue(findPath(act, "ns3:Acte"));
        }
    });
    return lines;
}

// "AM", "TR".
Json::Value naturePrestations(pugi::xml_node context)
{
    Json::Value lines = prestations(context);
    // A second pass over the same indexes adds Data and Executant to what prestations wrote. An
    // ns3:Executant without ns3:AttributProf throws.
    forEachLine(context, [&](pugi::xml_node line, Json::ArrayIndex k) {
        if (const pugi::xml_node billed = childNamed(line, "ns3:PrestationFacturee"))
            lines[k]["Data"] = codedValue(findPath(billed, "ns3:Nature"));
        if (childNamed(line, "ns3:Executant"))
            lines[k]["Executant"] = codedValue(findPath(line, "ns3:Executant/ns3:AttributProf"));
    });
    return lines;
}

// "LB", "OF".
Json::Value deliveredPrestations(pugi::xml_node context)
{
    Json::Value lines = prestations(context);
    forEachLine(context, [&](pugi::xml_node line, Json::ArrayIndex k) {
        if (const pugi::xml_node cadre = childNamed(line, "ns3:Cadre"))
            lines[k]["Cadre"] = codedValue(cadre);
        if (const pugi::xml_node billed = childNamed(line, "ns3:PrestationFacturee")) {
            // Unlike the other fields here, DetailDePrestation with its Delivre and Quantite is
            // required once a billed service is present.
            const pugi::xml_node detail = findPath(billed, "ns3:DetailDePrestation");
            lines[k]["Data"] = codedValue(findPath(detail, "ns3:Delivre"));
            lines[k]["Quantite"] = text(findPath(detail, "ns3:Quantite"));
            serviceFacture(lines[k], billed);
        }
    });
    return lines;
}

// "RD".
Json::Value executantPrestations(pugi::xml_node context)
{
    Json::Value lines = prestations(context);
    forEachLine(context, [&](pugi::xml_node line, Json::ArrayIndex k) {
        const pugi::xml_node billed = childNamed(line, "ns3:PrestationFacturee");
        // A line without a billed service gets nothing from this pass. Its Nature and AttributProf
        // are both optional and are read directly under the billed service.
        if (!billed)
            return;
        if (const pugi::xml_node nature = childNamed(billed, "ns3:Nature"))
            lines[k]["Data"] = codedValue(nature);
        if (const pugi::xml_node executant = childNamed(billed, "ns3:AttributProf"))
            lines[k]["Executant"] = codedValue(executant);
    });
    return lines;
}

// "IJ": a work stoppage.
Json::Value arret(pugi::xml_node context)
{
    Json::Value value(Json::objectValue);
    const pugi::xml_node stoppage = findPath(context, "ns3:ArretDeTravail");
    value["Arret"]["Debut"] = text(findPath(stoppage, "ns3:Debut"));
    value["Arret"]["Fin"] = text(findPath(stoppage, "ns3:Fin"));
    // The return-to-work type is optional, while the stoppage dates, the service date and the
    // Execution element are required.
    if (hasPath(context, "ns3:RepriseActivite/ns3:Type"))
        value["TypeReprise"] = text(findPath(context, "ns3:RepriseActivite/ns3:Type"));
    value["ServiceFactureDate"] = text(findPath(context, "ns3:ServiceFacture/ns3:Date"));
    // Only the first element child of Execution is read. When Execution has none, the node is null
    // and the Quantite lookup throws the missing-element error.
    const pugi::xml_node first = findPath(context, "ns3:Execution").find_child([](pugi::xml_node child) {
        return child.type() == pugi::node_element;
    });
    Json::Value& execution = value["Execution"];
    execution["Nature"] = "Prestation";
    serviceFacture(execution, first);
    execution["Quantite"] = text(findPath(first, "ns3:PrestationFacturee/ns3:Quantite"));
    return value;
}

// "CP": a hospital stay.
Json::Value hospitalisation(pugi::xml_node context)
{
    Json::Value value(Json::objectValue);
    value["Hospitalisation"]["Debut"] = text(findPath(context, "ns3:Hospitalisation/ns3:Debut"));
    value["Hospitalisation"]["Fin"] = text(findPath(context, "ns3:Hospitalisation/ns3:Fin"));
    // ServiceFacture is required, yet if it holds none of the three fields its member stays null.
    serviceFacture(value["ServiceFacture"], findPath(context, "ns3:ServiceFacture"));
    Json::Value& execution = value["Execution"];
    // Every child is checked, so when several hold a Cadre, the last one's overwrites the single
    // entry execution[0]. With none, Execution stays null.
    for (const pugi::xml_node line : context.children()) {
        if (const pugi::xml_node cadre = childNamed(line, "ns3:Cadre"))
            execution[0]["Cadre"] = codedValue(cadre);
    }
    return value;
}

void storeContext(Json::Value& contexts, pugi::xml_node context)
{
    const std::string nature = textOf(findPath(context, "ns3:Nature"));
    // AM, TR, LB, OF and RD assign, so a second context of the same nature replaces the first. IJ
    // and CP append, collecting one entry per context. Any other nature stores null under its
    // name.
    if (nature == "AM" || nature == "TR")
        contexts[nature] = naturePrestations(context);
    else if (nature == "LB" || nature == "OF")
        contexts[nature] = deliveredPrestations(context);
    else if (nature == "RD")
        contexts[nature] = executantPrestations(context);
    else if (nature == "IJ")
        contexts[nature].append(arret(context));
    else if (nature == "CP")
        contexts[nature].append(hospitalisation(context));
    else
        contexts[nature] = Json::Value();
}

[[noreturn]] void throwFault(pugi::xml_node document)
{
    const std::string fault = "soap:Envelope/env:Body/S:Fault";
    // Both parts must be present, or the missing-element error is thrown instead. The message
    // reads "CODE - REASON".
    const std::string code = textOf(findPath(document, fault + "/S:Code/S:Subcode/S:Value"));
    const std::string reason = textOf(findPath(document, fault + "/S:Reason/S:Text"));
    throw std::runtime_error(code + " - " + reason);
}

Json::Value convert(const pugi::xml_document& answer)
{
    // The fault is looked for before the response, so a fault answer fails with its own code and
    // reason rather than a missing-element error.
    if (hasPath(answer, "soap:Envelope/env:Body/S:Fault"))
        throwFault(answer);
    const pugi::xml_node response = findPath(answer, "soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse");
    const pugi::xml_node record = findPath(response, "ns3:CURMED");

    Json::Value result(Json::objectValue);
    Json::Value& general = result["Information_Generales"];
    general["Date"] = text(findPath(record, "ns3:Date"));
    general["Fonction"] = text(findPath(record, "ns3:Fonction"));
    general["RaisonSociale"] = text(findPath(record, "ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale"));
    Json::Value& contexts = result["ContextesMA"];
    // Only the Completude and ContexteMA children of CURMED are kept. Each Completude appends to
    // an array inside Information_Generales.
    for (const pugi::xml_node child : record.children()) {
        const std::string_view name = child.name();
        if (child.type() != pugi::node_element)
            continue;
        if (name == "ns3:Completude")
            general["Completude"].append(completude(child));
        else if (name == "ns3:ContexteMA")
            storeContext(contexts, child);
    }
    return result;
}

} // namespace

std::string referenceHriJson(std::string_view answer)
{
    pugi::xml_document document;
    // The load status is not checked. The required-path lookups in convert are what reject an
    // answer without the expected elements.
    document.load_buffer(answer.data(), answer.size());
    // Built once and reused by every call, with the builder's default settings.
    static const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
    std::ostringstream out;
    writer->write(convert(document), &out);
    return out.str();
}

} // namespace testing_support

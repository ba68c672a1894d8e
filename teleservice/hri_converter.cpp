/*
 * Writes the record that readRecord builds from the answer as JSON text through TextWriter, member
 * by member in the order the helpers list. It also parses the raw reply for command 5. convert
 * reads the whole record first, so a missing element or a fault throws before any text is written.
 * It then sizes the writer from the record, writes ContextesMA by nature and
 * Information_Generales, and finishes. Absent texts and codes are left out, while missing
 * contexts, care lines and services become JSON null.
 */
#include "teleservice/hri_converter.h"

#include "core/plugin_exception.h"
#include "teleservice/hri_record.h"
#include "utils/json/text_writer.h"

#include <fmt/format.h>

#include <utility>

namespace teleservice {

namespace {

using utils::json::TextWriter;

// Members are written in the JSON library's order: names compared byte by byte.

void member(TextWriter& out, const char* name, const char* text)
{
    // A null text is an absent member, so not even the key is written.
    if (!text)
        return;
    out.key(name);
    out.string(text);
}

void member(TextWriter& out, const char* name, const hri::Coded& value)
{
    // A Coded without its "L" attribute is left out whole, even when its code and libelle were
    // read.
    if (!value)
        return;
    out.key(name);
    out.beginObject();
    member(out, "Code", value.code);
    member(out, "L", value.l);
    member(out, "Libelle", value.libelle);
    out.endObject();
}

void careLine(TextWriter& out, const hri::CareLine& line)
{
    // A line nothing was read into still takes its place in the array as null, so the lines after
    // it keep their positions.
    if (!line.written()) {
        out.null();
        return;
    }
    out.beginObject();
    member(out, "Cadre", line.cadre);
    member(out, "Coefficient", line.coefficient);
    member(out, "Data", line.data);
    member(out, "Date", line.service.date);
    member(out, "Executant", line.executant);
    member(out, "Exoneration", line.service.exoneration);
    member(out, "Nature", line.nature);
    member(out, "Quantite", line.quantite);
    member(out, "Risque", line.service.risque);
    out.endObject();
}

// The array ends with the last entry written into.
void careLines(TextWriter& out, const std::vector<hri::CareLine>& lines)
{
    // Only trailing unwritten lines are dropped. For lines written, empty, written, empty, size
    // stops at 3 and the array is [line, null, line].
    std::size_t size = lines.size();
    while (size > 0 && !lines[size - 1].written())
        --size;
    out.beginArray();
    for (std::size_t i = 0; i < size; ++i)
        careLine(out, lines[i]);
    out.endArray();
}

void stoppage(TextWriter& out, const hri::Stoppage& value)
{
    out.beginObject();
    out.key("Arret");
    out.beginObject();
    member(out, "Debut", value.debut);
    member(out, "Fin", value.fin);
    out.endObject();
    out.key("Execution");
    out.beginObject();
    member(out, "Date", value.execution.date);
    member(out, "Exoneration", value.execution.exoneration);
    // A stoppage's Nature is always the literal "Prestation", not a text of the answer.
    member(out, "Nature", "Prestation");
    member(out, "Quantite", value.quantite);
    member(out, "Risque", value.execution.risque);
    out.endObject();
    member(out, "ServiceFactureDate", value.serviceFactureDate);
    member(out, "TypeReprise", value.typeReprise);
    out.endObject();
}

void stay(TextWriter& out, const hri::Stay& value)
{
    out.beginObject();
    out.key("Execution");
    // Execution becomes an array of one object holding only Cadre, or null when no Cadre was
    // found.
    if (value.executionCadre) {
        out.beginArray();
        out.beginObject();
        member(out, "Cadre", value.executionCadre);
        out.endObject();
        out.endArray();
    } else {
        out.null();
    }
    out.key("Hospitalisation");
    out.beginObject();
    member(out, "Debut", value.debut);
    member(out, "Fin", value.fin);
    out.endObject();
    out.key("ServiceFacture");
    // A service with none of its three fields present is written as null rather than as an empty
    // object.
    if (value.serviceFacture.any()) {
        out.beginObject();
        member(out, "Date", value.serviceFacture.date);
        member(out, "Exoneration", value.serviceFacture.exoneration);
        member(out, "Risque", value.serviceFacture.risque);
        out.endObject();
    } else {
        out.null();
    }
    out.endObject();
}

void contexts(TextWriter& out, const hri::Contexts& value)
{
    switch (value.kind) {
    case hri::Kind::careLines:
        careLines(out, value.lines);
        return;
    case hri::Kind::stoppages:
        out.beginArray();
        for (const hri::Stoppage& each : value.stoppages)
            stoppage(out, each);
        out.endArray();
        return;
    case hri::Kind::stays:
        out.beginArray();
        for (const hri::Stay& each : value.stays)
            stay(out, each);
        out.endArray();
        return;
    case hri::Kind::none:
        out.null();
        return;
    }
}

void completudes(TextWriter& out, const std::vector<hri::Completude>& values)
{
    // With no Completude, the key itself is left out of Information_Generales.
    if (values.empty())
        return;
    out.key("Completude");
    out.beginArray();
    for (const hri::Completude& value : values) {
        out.beginObject();
        member(out, "Debut", value.debut);
        member(out, "Fin", value.fin);
        member(out, "Q", value.q);
        out.endObject();
    }
    out.endArray();
}

// About the text's size, so that it is made once: what an entry takes at most, without escapes.
std::size_t textSizeOf(const hri::Record& record)
{
    std::size_t entries = record.completudes.size();
    // Care lines count once, and stoppages and stays count twice. For example, two completudes,
    // three lines and one stay give 2 + 3 + 2 = 7 entries, so the size is 512 + 400 × 7 = 3312.
    for (const auto& [nature, value] : record.contexts)
        entries += value.lines.size() + 2 * (value.stoppages.size() + value.stays.size());
    return 512 + 400 * entries;
}

} // namespace

std::string HRIConverter::convert(const pugi::xml_document& answer) const
{
    const hri::Record record = hri::readRecord(answer);
    TextWriter out(textSizeOf(record));
    out.beginObject();
    out.key("ContextesMA");
    if (record.contexts.empty()) {
        out.null();
    } else {
        out.beginObject();
        // The keys come out in the map's order, the byte order of the nature texts.
        for (const auto& [nature, value] : record.contexts) {
            out.key(nature);
            contexts(out, value);
        }
        out.endObject();
    }
    out.key("Information_Generales");
    out.beginObject();
    completudes(out, record.completudes);
    member(out, "Date", record.date);
    member(out, "Fonction", record.fonction);
    member(out, "RaisonSociale", record.raisonSociale);
    out.endObject();
    out.endObject();
    return std::move(out).finish();
}

std::string hriAnswerJson(std::string& reply)
{
    // The document's texts point into reply's bytes, so reply must stay alive and unchanged until
    // convert returns.
    pugi::xml_document document;
    // Text is kept in its element rather than in a node of its own: the same texts, half the nodes.
    const pugi::xml_parse_result parsed =
        document.load_buffer_inplace(reply.data(), reply.size(), pugi::parse_default | pugi::parse_embed_pcdata);
    // Only a whole document is converted: a reply cut short still parses up to the cut, and would answer
    // part of the patient's history as if it were all of it. A reply with no element at all (a text) is
    // refused by the converter, which names the first element missing.
    if (!parsed && parsed.status != pugi::status_no_document_element)
        throw PluginException(fmt::format("La réponse HRI n'est pas un document XML complet ({}, à l'octet {}) : "
                                          "elle est refusée.",
                                          parsed.description(), parsed.offset),
                              -1);
    return HRIConverter().convert(document);
}

} // namespace teleservice

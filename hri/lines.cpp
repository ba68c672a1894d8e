/*
 * Reads one care line's captures into pieces of a shared deque. A first reading takes the cadre,
 * the billed service and the act; a second, chosen by the nature's LineRule, adds the coded data,
 * the executant and the delivered quantity; each returns the path of the first required element
 * missing. A line that passes both appends a marker then its fields in a fixed order, and nothing
 * when nothing was written into it. readCadre lets the builder read a child's cadre with the same
 * checks.
 */
#include "hri/lines.h"

#include "hri/steps.h"

namespace hri {

namespace {

using C = ChildSlot;

// A coded value recorded in four slots from `element`: the element, its "L", its code and its label.
const char* readCoded(const Captures& line, C element, Coded& value)
{
    // The element's own slot is followed by its L, code and label: a cadre in slot 5 reads slots
    // 6, 7 and 8. Code and label are required; L may be absent and is then empty.
    const std::uint8_t first = slot(element);
    if (!line.has(static_cast<std::uint8_t>(first + 2)))
        return "ns3:Code";
    if (!line.has(static_cast<std::uint8_t>(first + 3)))
        return "ns3:Libelle";
    value = {line.text(static_cast<std::uint8_t>(first + 1)), line.text(static_cast<std::uint8_t>(first + 2)),
             line.text(static_cast<std::uint8_t>(first + 3))};
    return nullptr;
}

// What the readings write into a line; the fields there replace those written before.
struct Entry {
    std::optional<Coded> cadre;
    std::optional<Coded> data;
    std::optional<Coded> executant;
    Billing service;
    std::optional<Text> coefficient;
    std::optional<Text> quantite;
    int nature = -1; // 0 "Prestation", 1 "Acte"

    // An entry with nothing set appends no pieces, not even its marker, so its line is written as
    // null or left out.
    bool written() const
    {
        return cadre || data || executant || service.any() || coefficient || quantite || nature >= 0;
    }
};

void readBilling(const Captures& line, C date, C risque, C exoneration, Billing& service)
{
    // Only the fields present overwrite; absent ones keep what an earlier reading wrote.
    if (line.has(slot(date))) {
        service.date = line.text(slot(date));
        service.hasDate = true;
    }
    if (line.has(slot(risque))) {
        service.risque = line.text(slot(risque));
        service.hasRisque = true;
    }
    if (line.has(slot(exoneration))) {
        service.exoneration = line.text(slot(exoneration));
        service.hasExoneration = true;
    }
}

const char* readCoded(const Captures& line, C element, std::optional<Coded>& value)
{
    // A failing read leaves value as it was.
    Coded read;
    if (const char* failure = readCoded(line, element, read))
        return failure;
    value = read;
    return nullptr;
}

void readBilled(const Captures& line, Billing& service)
{
    readBilling(line, C::billedDate, C::billedRisque, C::billedExoneration, service);
}

const char* firstReading(const Captures& line, Entry& entry)
{
    if (line.has(slot(C::cadre)))
        if (const char* failure = readCoded(line, C::cadre, entry.cadre))
            return failure;
    if (line.has(slot(C::billed))) {
        entry.nature = 0;
        readBilled(line, entry.service);
        if (line.has(slot(C::billedCoefficient)))
            entry.coefficient = line.text(slot(C::billedCoefficient));
    }
    // The act is read after the billed service, so a line with both is an act and its present
    // billing fields replace the billed ones.
    if (line.has(slot(C::act))) {
        entry.nature = 1;
        readBilling(line, C::actDate, C::actRisque, C::actExoneration, entry.service);
        if (!line.has(slot(C::acte)))
            return "ns3:Acte";
        // The act's coded value goes into data, where the second reading under the nature rule may
        // replace it.
        return readCoded(line, C::acte, entry.data);
    }
    return nullptr;
}

const char* secondReading(const Captures& line, LineRule rule, Entry& entry)
{
    const bool billed = line.has(slot(C::billed));
    switch (rule) {
    case LineRule::nature:
        // Under this rule a billed service requires its nature, and an executant its professional
        // attribute.
        if (billed) {
            if (!line.has(slot(C::billedNature)))
                return "ns3:Nature";
            if (const char* failure = readCoded(line, C::billedNature, entry.data))
                return failure;
        }
        if (line.has(slot(C::executant))) {
            if (!line.has(slot(C::executantProf)))
                return "ns3:Executant/ns3:AttributProf";
            return readCoded(line, C::executantProf, entry.executant);
        }
        return nullptr;
    case LineRule::delivered:
        // Only a billed line is checked; it needs its detail, the delivered value and its
        // quantity.
        if (!billed)
            return nullptr;
        if (!line.has(slot(C::detail)))
            return "ns3:DetailDePrestation";
        if (!line.has(slot(C::delivre)))
            return "ns3:Delivre";
        if (const char* failure = readCoded(line, C::delivre, entry.data))
            return failure;
        if (!line.has(slot(C::detailQuantite)))
            return "ns3:Quantite";
        entry.quantite = line.text(slot(C::detailQuantite));
        // The billed service is read again: its fields come back over those of an act.
        readBilled(line, entry.service);
        return nullptr;
    case LineRule::performer:
        // Both are optional here; only one that is present but lacks its code or label fails.
        if (billed && line.has(slot(C::billedNature)))
            if (const char* failure = readCoded(line, C::billedNature, entry.data))
                return failure;
        if (billed && line.has(slot(C::billedProf)))
            return readCoded(line, C::billedProf, entry.executant);
        return nullptr;
    }
    // Reached only for a rule outside the three cases, and then with no failure.
    return nullptr;
}

void appendCoded(std::deque<LinePiece>& out, LineField field, const std::optional<Coded>& value)
{
    if (!value)
        return;
    // The writer takes the two part pieces after a coded field as its L and label.
    out.push_back({field, value->code});
    out.push_back({LineField::part, value->l});
    out.push_back({LineField::part, value->libelle});
}

void appendText(std::deque<LinePiece>& out, LineField field, bool present, Text text)
{
    if (present)
        out.push_back({field, text});
}

void append(const Entry& entry, std::uint32_t index, std::deque<LinePiece>& out)
{
    // The marker carries the line's index in its offset, which the writer uses to put nulls before
    // it.
    out.push_back({LineField::line, Text{index, 0}});
    // Fields are appended in the alphabetical order of their JSON names, the order the writer
    // emits them in.
    appendCoded(out, LineField::cadre, entry.cadre);
    appendText(out, LineField::coefficient, entry.coefficient.has_value(), entry.coefficient.value_or(Text{}));
    appendCoded(out, LineField::data, entry.data);
    appendText(out, LineField::date, entry.service.hasDate, entry.service.date);
    appendCoded(out, LineField::executant, entry.executant);
    appendText(out, LineField::exoneration, entry.service.hasExoneration, entry.service.exoneration);
    // The nature is held in the offset: 0 for Prestation, 1 for Acte.
    appendText(out, LineField::nature, entry.nature >= 0, Text{static_cast<std::uint32_t>(entry.nature), 0});
    appendText(out, LineField::quantite, entry.quantite.has_value(), entry.quantite.value_or(Text{}));
    appendText(out, LineField::risque, entry.service.hasRisque, entry.service.risque);
}

} // namespace

std::optional<LineRule> lineRuleOf(std::string_view nature)
{
    // Any other nature has no rule, and the builder then reads none of its lines.
    if (nature == "AM" || nature == "TR")
        return LineRule::nature;
    if (nature == "LB" || nature == "OF")
        return LineRule::delivered;
    if (nature == "RD")
        return LineRule::performer;
    return std::nullopt;
}

LineFailures readLine(const Captures& line, LineRule rule, std::uint32_t index, std::deque<LinePiece>& out)
{
    Entry entry;
    // Each failure is returned in the slot of the reading that met it, and nothing is appended
    // then.
    if (const char* failure = firstReading(line, entry))
        return {failure, nullptr};
    if (const char* failure = secondReading(line, rule, entry))
        return {nullptr, failure};
    if (entry.written())
        append(entry, index, out);
    return {};
}

const char* readCadre(const Captures& child, Coded& cadre) { return readCoded(child, C::cadre, cadre); }

} // namespace hri

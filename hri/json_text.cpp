#include "hri/json_text.h"

#include "utils/json/text_writer.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <string_view>
#include <vector>

namespace hri {

namespace {

// Writes the record with a writer that makes the text or counts it; members in the library's order.
template <typename Writer>
class RecordText {
public:
    RecordText(Writer& out, const Record& record, const std::string& reply, const std::vector<std::uint32_t>& order)
        : out_(out), record_(record), reply_(reply), order_(order)
    {
    }

    void write()
    {
        out_.beginObject();
        out_.key("ContextesMA");
        if (order_.empty())
            out_.null();
        else
            contexts();
        out_.key("Information_Generales");
        out_.beginObject();
        completudes();
        member("Date", record_.date);
        member("Fonction", record_.fonction);
        member("RaisonSociale", record_.raisonSociale);
        out_.endObject();
        out_.endObject();
    }

private:
    std::string_view text(Text value) const { return view(reply_, value); }

    void member(std::string_view name, Text value)
    {
        out_.key(name);
        out_.string(text(value));
    }

    void member(std::string_view name, const Coded& value)
    {
        out_.key(name);
        coded(value.code, value.l, value.libelle);
    }

    void coded(Text code, Text l, Text libelle)
    {
        out_.beginObject();
        member("Code", code);
        member("L", l);
        member("Libelle", libelle);
        out_.endObject();
    }

    void billing(const Billing& value, bool prestation, const Text* quantite)
    {
        out_.beginObject();
        if (value.hasDate)
            member("Date", value.date);
        if (value.hasExoneration)
            member("Exoneration", value.exoneration);
        if (prestation) {
            out_.key("Nature");
            out_.string("Prestation");
        }
        if (quantite)
            member("Quantite", *quantite);
        if (value.hasRisque)
            member("Risque", value.risque);
        out_.endObject();
    }

    // The contexts of one nature follow each other in `order_`.
    void contexts()
    {
        out_.beginObject();
        for (std::size_t i = 0; i < order_.size();) {
            const Context& first = record_.contexts[order_[i]];
            std::size_t end = i + 1;
            while (end < order_.size() && text(record_.contexts[order_[end]].nature) == text(first.nature))
                ++end;
            out_.key(text(first.nature));
            natureValue(i, end);
            i = end;
        }
        out_.endObject();
    }

    void natureValue(std::size_t begin, std::size_t end)
    {
        const Context& last = record_.contexts[order_[end - 1]];
        switch (last.kind) {
        case Kind::careLines:
            careLines(last.first, last.last);
            return;
        case Kind::stoppage:
        case Kind::stay:
            out_.beginArray();
            for (std::size_t i = begin; i < end; ++i) {
                const Context& context = record_.contexts[order_[i]];
                if (context.kind == Kind::stoppage)
                    stoppage(record_.stoppages[context.first]);
                else
                    stay(record_.stays[context.first]);
            }
            out_.endArray();
            return;
        case Kind::none:
            out_.null();
            return;
        }
    }

    using Piece = std::deque<LinePiece>::const_iterator;

    // Lines that nothing was written into are null, up to the last one written into.
    void careLines(std::uint32_t first, std::uint32_t last)
    {
        out_.beginArray();
        std::uint32_t next = 0;
        const Piece end = record_.lines.begin() + last;
        for (Piece at = record_.lines.begin() + first; at != end;) {
            for (; next < at->text.offset; ++next)
                out_.null();
            ++next;
            at = careLine(at + 1, end);
        }
        out_.endArray();
    }

    // The members of one line, from its first piece after `line`; answers where the next line starts.
    Piece careLine(Piece at, Piece end)
    {
        static constexpr std::string_view kNames[] = {"",         "Cadre",       "Coefficient", "Data",
                                                      "Date",     "Executant",   "Exoneration", "Nature",
                                                      "Quantite", "Risque"};
        out_.beginObject();
        for (; at != end && at->field != LineField::line; ++at) {
            const LinePiece& piece = *at;
            out_.key(kNames[static_cast<std::size_t>(piece.field)]);
            if (piece.field == LineField::cadre || piece.field == LineField::data ||
                piece.field == LineField::executant) {
                const Text l = (++at)->text;
                coded(piece.text, l, (++at)->text);
            } else if (piece.field == LineField::nature) {
                out_.string(piece.text.offset == 0 ? "Prestation" : "Acte");
            } else {
                out_.string(text(piece.text));
            }
        }
        out_.endObject();
        return at;
    }

    void period(std::string_view name, Text debut, Text fin)
    {
        out_.key(name);
        out_.beginObject();
        member("Debut", debut);
        member("Fin", fin);
        out_.endObject();
    }

    void stoppage(const Stoppage& value)
    {
        out_.beginObject();
        period("Arret", value.debut, value.fin);
        out_.key("Execution");
        billing(value.execution, true, &value.quantite);
        member("ServiceFactureDate", value.serviceFactureDate);
        if (value.hasTypeReprise)
            member("TypeReprise", value.typeReprise);
        out_.endObject();
    }

    void stay(const Stay& value)
    {
        out_.beginObject();
        out_.key("Execution");
        if (value.hasCadre) {
            out_.beginArray();
            out_.beginObject();
            member("Cadre", value.cadre);
            out_.endObject();
            out_.endArray();
        } else {
            out_.null();
        }
        period("Hospitalisation", value.debut, value.fin);
        out_.key("ServiceFacture");
        if (value.serviceFacture.any())
            billing(value.serviceFacture, false, nullptr);
        else
            out_.null();
        out_.endObject();
    }

    void completudes()
    {
        if (record_.completudes.empty())
            return;
        out_.key("Completude");
        out_.beginArray();
        for (const Completude& value : record_.completudes) {
            out_.beginObject();
            member("Debut", value.debut);
            member("Fin", value.fin);
            member("Q", value.q);
            out_.endObject();
        }
        out_.endArray();
    }

    Writer& out_;
    const Record& record_;
    const std::string& reply_;
    const std::vector<std::uint32_t>& order_;
};

// The care lines of the record's contexts that nothing was written into, up to the last one written into.
std::size_t nullLines(const Record& record)
{
    std::size_t nulls = 0;
    for (const Context& context : record.contexts) {
        if (context.kind != Kind::careLines)
            continue;
        std::size_t written = 0;
        std::size_t lines = 0;
        const auto end = record.lines.begin() + context.last;
        for (auto piece = record.lines.begin() + context.first; piece != end; ++piece) {
            if (piece->field == LineField::line) {
                ++written;
                lines = piece->text.offset + std::size_t{1};
            }
        }
        nulls += lines - written;
    }
    return nulls;
}

} // namespace

std::string jsonText(const Record& record, const std::string& reply)
{
    // The contexts by nature, bytes compared as the library orders members; of one nature, in the answer's order.
    std::vector<std::uint32_t> order(record.contexts.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return view(reply, record.contexts[a].nature) < view(reply, record.contexts[b].nature);
    });
    // Room the size of the reply holds the text of an answer, but for its care lines nothing was written
    // into, each written as a null: a null costs nine bytes ("\n\t\t\tnull,") for the four bytes at least
    // of its element ("<x/>"). A text larger still (every character escaped) is written again into a text
    // of the size counted, never grown by halves.
    const std::size_t nulls = nullLines(record);
    utils::json::RoomTextWriter out(reply.size() - std::min(reply.size(), 4 * nulls) + 9 * nulls + 64);
    RecordText(out, record, reply, order).write();
    utils::json::RoomSink::Written written = std::move(out).finish();
    if (written.text)
        return std::move(*written.text);
    utils::json::TextWriter exact(written.size);
    RecordText(exact, record, reply, order).write();
    return std::move(exact).finish();
}

} // namespace hri

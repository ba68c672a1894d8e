/*
 * Applies the conversion's rules to the captures of each scope as the matcher closes it: a
 * completude is appended, each child of a context is a care line, a cadre or the context's nature,
 * and the closing context decides from context_ which lines or values the record keeps. Care lines
 * seen before the nature wait as words in context_.waiting and are replayed in order once the
 * nature gives their rule. The first failure path is kept in failure_ and raised only by finish,
 * which must come once after every scope closed, since it moves the record out.
 */
#include "hri/builder.h"

#include "hri/lines.h"
#include "hri/steps.h"

#include <bit>
#include <stdexcept>
#include <string_view>

namespace hri {

namespace {

using C = ChildSlot;
using D = DocumentSlot;
using X = ContextSlot;

// A line without any of these elements is one nothing is written into, whatever its nature.
bool mayBeWritten(const Captures& child)
{
    // Matches what readLine can write: without a cadre, billed service, act or executant, neither
    // reading fails nor fills the line, so it can be skipped once its index is taken.
    return child.has(slot(C::cadre)) || child.has(slot(C::billed)) || child.has(slot(C::act)) ||
           child.has(slot(C::executant));
}

// The fields of a billed service a context recorded.
Billing billingOf(const Captures& context, X date, X risque, X exoneration)
{
    // An absent slot gives an empty text with its flag false, so the writer can leave that member
    // out.
    return {context.text(slot(date)),        context.text(slot(risque)),      context.text(slot(exoneration)),
            context.has(slot(date)),         context.has(slot(risque)),       context.has(slot(exoneration))};
}

// A waiting line in words: its number, its marks, then the text of each slot marked.
void store(std::deque<std::uint32_t>& words, std::uint32_t index, const Captures& child)
{
    // The layout is the index, the low then the high half of the marks, then an offset and a size
    // per marked slot from the lowest up; a line with slots 1 and 4 marked takes seven words.
    // natureFound reads them back in the same order.
    const std::uint64_t marks = child.marks();
    words.push_back(index);
    words.push_back(static_cast<std::uint32_t>(marks));
    words.push_back(static_cast<std::uint32_t>(marks >> 32));
    for (std::uint64_t left = marks; left != 0; left &= left - 1) {
        const Text text = child.text(static_cast<std::uint8_t>(std::countr_zero(left)));
        words.push_back(text.offset);
        words.push_back(text.size);
    }
}

} // namespace

void throwMissing(const char* path)
{
    throw std::runtime_error(std::string("Paramètre XML : Valeur ") + path + " manquante ou non trouve.");
}

void RecordBuilder::fail(const char* path)
{
    // Only the first failure is kept; finish reports it after the document's own required
    // elements.
    if (!failure_)
        failure_ = path;
}

void RecordBuilder::closed(Scope scope, const Captures& captures)
{
    // The document's captures come back from matchSteps and go to finish, so nothing is done for
    // that scope here.
    switch (scope) {
    case Scope::completude:
        completude(captures);
        return;
    case Scope::child:
        child(captures);
        return;
    case Scope::context:
        context(captures);
        return;
    case Scope::document:
    case Scope::none:
        return;
    }
}

void RecordBuilder::completude(const Captures& completude)
{
    using Q = CompletudeSlot;
    // After a failure no completude is appended; ns3:Debut and ns3:Fin are required, while Q may
    // be absent and is then an empty text.
    if (failure_)
        return;
    if (!completude.has(slot(Q::debut)))
        return fail("ns3:Debut");
    if (!completude.has(slot(Q::fin)))
        return fail("ns3:Fin");
    record_.completudes.push_back(
        {completude.text(slot(Q::q)), completude.text(slot(Q::debut)), completude.text(slot(Q::fin))});
}

void RecordBuilder::child(const Captures& child)
{
    if (failure_)
        return;
    // The cadre is looked at before the nature test, so a cadre on the nature child counts too.
    cadreSeen(child);
    // Only the first "ns3:Nature" child is the nature, and it takes no line index; a later one is
    // read as a care line.
    if (!context_.natureSeen && view(reply_, child.text(slot(C::name))) == "ns3:Nature") {
        natureFound(child);
        return;
    }
    // The index is taken even for a line skipped below, so later lines keep their positions and
    // the skipped one is written as null.
    const std::uint32_t index = context_.nextLine++;
    if (!mayBeWritten(child))
        return;
    // The waiting words are made for the first line that waits; after the nature, lines are read
    // only for natures with a rule and dropped for the others.
    if (!context_.natureSeen)
        store(context_.waiting ? *context_.waiting : context_.waiting.emplace(), index, child);
    else if (context_.rule)
        line(child, index);
}

// "CP" reads the first "ns3:Cadre" of every child, up to the first that fails.
void RecordBuilder::cadreSeen(const Captures& child)
{
    if (!child.has(slot(C::cadre)) || context_.cadreFailure)
        return;
    Coded cadre;
    if (const char* failure = readCadre(child, cadre))
        context_.cadreFailure = failure;
    else
        context_.lastCadre = cadre;
}

// The lines read before the nature are read now, in their order.
void RecordBuilder::natureFound(const Captures& child)
{
    context_.natureSeen = true;
    context_.nature = child.text(slot(C::text));
    context_.rule = lineRuleOf(view(reply_, context_.nature));
    if (!context_.waiting)
        return;
    // The words are moved out and the optional cleared before replaying, so children after the
    // nature are read directly.
    std::deque<std::uint32_t> waiting = std::move(*context_.waiting);
    context_.waiting.reset();
    const auto take = [&waiting] {
        const std::uint32_t word = waiting.front();
        waiting.pop_front();
        return word;
    };
    Captures line;
    // Without a rule the waiting lines are dropped unread; the rule does not change inside the
    // loop.
    while (context_.rule && !waiting.empty()) {
        const std::uint32_t index = take();
        const std::uint32_t low = take();
        const std::uint64_t marks = low | (std::uint64_t{take()} << 32);
        // reset clears only the marks; texts left from the previous line are not seen, since text
        // answers empty for an unmarked slot.
        line.reset();
        for (std::uint64_t left = marks; left != 0; left &= left - 1) {
            // The offset is taken before the size, the order store wrote them in.
            const std::uint32_t offset = take();
            line.set(static_cast<std::uint8_t>(std::countr_zero(left)), Text{offset, take()});
        }
        this->line(line, index);
    }
}

void RecordBuilder::line(const Captures& line, std::uint32_t index)
{
    // The first line that fails its first reading decides; a later line cannot change that.
    if (context_.firstReading)
        return;
    // The second-reading failure of the first line that had one is kept while later lines are
    // still read, so a first-reading failure on a later line can still replace it.
    const LineFailures failures = readLine(line, *context_.rule, index, record_.lines);
    context_.firstReading = failures.first;
    if (!context_.secondReading)
        context_.secondReading = failures.second;
}

void RecordBuilder::keepContext(Kind kind, std::uint32_t first, std::uint32_t last)
{
    record_.contexts.push_back({context_.nature, kind, first, last});
}

void RecordBuilder::context(const Captures& context)
{
    const std::size_t linesKept = record_.lines.size();
    bool keepLines = false;
    if (!failure_ && !context_.natureSeen) {
        fail("ns3:Nature");
    } else if (!failure_ && context_.rule) {
        if (const char* failure = context_.firstReading ? context_.firstReading : context_.secondReading) {
            fail(failure);
        } else {
            keepLines = true;
            // The context's lines are those appended since contextLines_, up to linesKept.
            keepContext(Kind::careLines, static_cast<std::uint32_t>(contextLines_),
                        static_cast<std::uint32_t>(linesKept));
        }
    } else if (!failure_) {
        // Natures without a line rule: IJ and CP need values of their own, any other is kept with
        // no value.
        const std::string_view nature = view(reply_, context_.nature);
        if (nature == "IJ")
            stoppage(context);
        else if (nature == "CP")
            stay(context);
        else
            keepContext(Kind::none, 0, 0);
    }
    // Lines of a context that is not kept are dropped, so record_.lines holds only kept contexts'
    // lines.
    if (!keepLines)
        record_.lines.resize(contextLines_);
    contextLines_ = record_.lines.size();
    // The next context starts with no nature, cadre, waiting lines or reading failures.
    context_ = ContextState{};
}

void RecordBuilder::stoppage(const Captures& context)
{
    // The checks run in this order, and the first missing element is the one reported.
    if (!context.has(slot(X::arret)))
        return fail("ns3:ArretDeTravail");
    if (!context.has(slot(X::arretDebut)))
        return fail("ns3:Debut");
    if (!context.has(slot(X::arretFin)))
        return fail("ns3:Fin");
    Stoppage value;
    value.debut = context.text(slot(X::arretDebut));
    value.fin = context.text(slot(X::arretFin));
    value.hasTypeReprise = context.has(slot(X::repriseType));
    value.typeReprise = context.text(slot(X::repriseType));
    if (!context.has(slot(X::serviceDate)))
        return fail("ns3:ServiceFacture/ns3:Date");
    value.serviceFactureDate = context.text(slot(X::serviceDate));
    if (!context.has(slot(X::execution)))
        return fail("ns3:Execution");
    value.execution = billingOf(context, X::executionDate, X::executionRisque, X::executionExoneration);
    if (!context.has(slot(X::executionQuantite)))
        return fail("ns3:PrestationFacturee/ns3:Quantite");
    value.quantite = context.text(slot(X::executionQuantite));
    // keepContext runs before the push, so the current size is the new stoppage's index.
    keepContext(Kind::stoppage, static_cast<std::uint32_t>(record_.stoppages.size()), 0);
    record_.stoppages.push_back(value);
}

void RecordBuilder::stay(const Captures& context)
{
    if (!context.has(slot(X::hospitalisationDebut)))
        return fail("ns3:Hospitalisation/ns3:Debut");
    if (!context.has(slot(X::hospitalisationFin)))
        return fail("ns3:Hospitalisation/ns3:Fin");
    if (!context.has(slot(X::service)))
        return fail("ns3:ServiceFacture");
    // A cadre failure is reported only once the hospitalisation dates and the billed service are
    // found.
    if (context_.cadreFailure)
        return fail(context_.cadreFailure);
    Stay value;
    value.debut = context.text(slot(X::hospitalisationDebut));
    value.fin = context.text(slot(X::hospitalisationFin));
    value.serviceFacture = billingOf(context, X::serviceDate, X::serviceRisque, X::serviceExoneration);
    value.hasCadre = context_.lastCadre.has_value();
    value.cadre = context_.lastCadre.value_or(Coded{});
    // As for a stoppage, the size before the push is the new stay's index.
    keepContext(Kind::stay, static_cast<std::uint32_t>(record_.stays.size()), 0);
    record_.stays.push_back(value);
}

Record RecordBuilder::finish(const Captures& document)
{
    // A SOAP fault is raised ahead of everything else, including a failure met in the contexts.
    if (document.has(slot(D::fault))) {
        if (!document.has(slot(D::faultValue)))
            throwMissing("soap:Envelope/env:Body/S:Fault/S:Code/S:Subcode/S:Value");
        if (!document.has(slot(D::faultText)))
            throwMissing("soap:Envelope/env:Body/S:Fault/S:Reason/S:Text");
        throw std::runtime_error(std::string(view(reply_, document.text(slot(D::faultValue)))) + " - " +
                                 std::string(view(reply_, document.text(slot(D::faultText)))));
    }
    if (!document.has(slot(D::response)))
        throwMissing("soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse");
    if (!document.has(slot(D::record)))
        throwMissing("ns3:CURMED");
    if (!document.has(slot(D::date)))
        throwMissing("ns3:Date");
    if (!document.has(slot(D::fonction)))
        throwMissing("ns3:Fonction");
    if (!document.has(slot(D::raisonSociale)))
        throwMissing("ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale");
    // A failure from the completudes or contexts is raised only after the general information's
    // elements are found.
    if (failure_)
        throwMissing(failure_);
    record_.date = document.text(slot(D::date));
    record_.fonction = document.text(slot(D::fonction));
    record_.raisonSociale = document.text(slot(D::raisonSociale));
    // The record is moved out, so a second call would find it emptied.
    return std::move(record_);
}

} // namespace hri

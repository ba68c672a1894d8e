/*
 * Builds at compile time the tree of steps the matcher follows through an HRI answer, and the
 * lookup that turns an element's name into the small number those steps compare. A name's number
 * is its place in kNames; number() finds it while the constant tree is built. complete() copies
 * each step's children's names into childNames, so a start element is matched by comparing bytes,
 * not strings. At run time nameNumber hashes a name into an open-addressing table built once from
 * kNames, answering its number or kOtherName.
 */
#include "hri/steps.h"

#include "hri/captures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace hri {

namespace {

// The names of the steps; a step holds its name's place here.
constexpr std::string_view kNames[] = {
    "", // any element
    "S:Code",
    "S:Fault",
    "S:Reason",
    "S:Subcode",
    "S:Text",
    "S:Value",
    "env:Body",
    "ns3:Acte",
    "ns3:ActeFacture",
    "ns3:ArretDeTravail",
    "ns3:Assureur",
    "ns3:AttributProf",
    "ns3:CURMED",
    "ns3:Cadre",
    "ns3:Code",
    "ns3:Coefficient",
    "ns3:Completude",
    "ns3:ContexteMA",
    "ns3:Couverture",
    "ns3:Date",
    "ns3:Debut",
    "ns3:Delivre",
    "ns3:DetailDePrestation",
    "ns3:Executant",
    "ns3:Execution",
    "ns3:Exoneration",
    "ns3:Fin",
    "ns3:Fonction",
    "ns3:Hospitalisation",
    "ns3:Libelle",
    "ns3:Nature",
    "ns3:Pmorale",
    "ns3:PrestationFacturee",
    "ns3:Quantite",
    "ns3:RaisonSociale",
    "ns3:RepriseActivite",
    "ns3:Risque",
    "ns3:ServiceFacture",
    "ns3:Type",
    "ns4:ConsulterHistoriqueResponse",
    "soap:Envelope",
};

// The place of a step's name, at compile time: a name missing here fails the build.
constexpr std::uint8_t number(std::string_view name)
{
    // Starting at 1 keeps the empty entry for any element out of reach: no name gets number 0.
    for (std::size_t i = 1; i < std::size(kNames); ++i)
        if (kNames[i] == name)
            return static_cast<std::uint8_t>(i);
    // A throw cannot be evaluated in a constant expression, so a missing name stops the build
    // instead of giving a step that matches nothing.
    throw "a step's name is missing from kNames";
}

// A step with its children's names gathered (a step has at most eight children).
constexpr Step complete(Step step)
{
    // childNames has eight places; more children would leave some without a name to match.
    if (step.children.size() > step.childNames.size())
        throw "a step has more children than childNames holds";
    for (std::size_t i = 0; i < step.children.size(); ++i)
        step.childNames[i] = step.children[i].name;
    return step;
}

using D = DocumentSlot;
using Q = CompletudeSlot;
using X = ContextSlot;
using C = ChildSlot;

// An element whose first text is read.
template <typename Slot>
constexpr Step textOf(std::string_view name, Slot s)
{
    // With `text` set, the slot receives the element's first text; otherwise it only marks the
    // element's presence.
    return Step{.name = number(name), .slot = slot(s), .text = true};
}

// An element that is only passed through.
constexpr Step through(std::string_view name, std::span<const Step> children)
{
    // An empty name gives kAnyElement: a first-one step that follows whatever child element comes
    // first, as under ns3:Execution.
    return complete(Step{.name = name.empty() ? kAnyElement : number(name), .children = children});
}

// A coded value: the element and its "L"; its code and label are its children.
constexpr Step coded(std::string_view name, C element, C l, std::span<const Step> children)
{
    // The element's slot marks its presence, its "L" attribute fills the second slot (an empty
    // Text when absent), and its children supply the code and label.
    return complete(Step{
        .name = number(name), .slot = slot(element), .attribute = "L", .attributeSlot = slot(l), .children = children});
}

// The code and label under each coded value.
constexpr Step kCadreParts[] = {textOf("ns3:Code", C::cadreCode), textOf("ns3:Libelle", C::cadreLibelle)};
// Each coded value gets its own code and label slots because "ns3:Code" and "ns3:Libelle" appear
// under several parents that all record into the one child scope.
constexpr Step kBilledNatureParts[] = {textOf("ns3:Code", C::billedNatureCode),
                                       textOf("ns3:Libelle", C::billedNatureLibelle)};
constexpr Step kBilledProfParts[] = {textOf("ns3:Code", C::billedProfCode), textOf("ns3:Libelle", C::billedProfLibelle)};
constexpr Step kDelivreParts[] = {textOf("ns3:Code", C::delivreCode), textOf("ns3:Libelle", C::delivreLibelle)};
constexpr Step kActeParts[] = {textOf("ns3:Code", C::acteCode), textOf("ns3:Libelle", C::acteLibelle)};
constexpr Step kExecutantProfParts[] = {textOf("ns3:Code", C::executantProfCode),
                                        textOf("ns3:Libelle", C::executantProfLibelle)};

constexpr Step kDetail[] = {coded("ns3:Delivre", C::delivre, C::delivreL, kDelivreParts),
                            textOf("ns3:Quantite", C::detailQuantite)};
// Date, Risque and Exoneration appear under both ns3:PrestationFacturee and ns3:ActeFacture;
// distinct slots keep them apart in the child scope.
constexpr Step kBilled[] = {
    textOf("ns3:Date", C::billedDate),
    textOf("ns3:Risque", C::billedRisque),
    textOf("ns3:Exoneration", C::billedExoneration),
    textOf("ns3:Coefficient", C::billedCoefficient),
    coded("ns3:Nature", C::billedNature, C::billedNatureL, kBilledNatureParts),
    coded("ns3:AttributProf", C::billedProf, C::billedProfL, kBilledProfParts),
    complete(Step{.name = number("ns3:DetailDePrestation"), .slot = slot(C::detail), .children = kDetail}),
};
constexpr Step kAct[] = {
    textOf("ns3:Date", C::actDate),
    textOf("ns3:Risque", C::actRisque),
    textOf("ns3:Exoneration", C::actExoneration),
    coded("ns3:Acte", C::acte, C::acteL, kActeParts),
};
constexpr Step kExecutant[] = {coded("ns3:AttributProf", C::executantProf, C::executantProfL, kExecutantProfParts)};
constexpr Step kChild[] = {
    coded("ns3:Cadre", C::cadre, C::cadreL, kCadreParts),
    complete(Step{.name = number("ns3:PrestationFacturee"), .slot = slot(C::billed), .children = kBilled}),
    complete(Step{.name = number("ns3:ActeFacture"), .slot = slot(C::act), .children = kAct}),
    complete(Step{.name = number("ns3:Executant"), .slot = slot(C::executant), .children = kExecutant}),
};

// These record into the context scope opened by ns3:ContexteMA, not into a child scope.
constexpr Step kArret[] = {textOf("ns3:Debut", X::arretDebut), textOf("ns3:Fin", X::arretFin)};
constexpr Step kReprise[] = {textOf("ns3:Type", X::repriseType)};
constexpr Step kService[] = {textOf("ns3:Date", X::serviceDate), textOf("ns3:Risque", X::serviceRisque),
                             textOf("ns3:Exoneration", X::serviceExoneration)};
constexpr Step kExecutionBilled[] = {textOf("ns3:Quantite", X::executionQuantite)};
// Read under the first child element of ns3:Execution, whatever its name, since kExecution passes
// through it with kAnyElement.
constexpr Step kExecutionFirst[] = {textOf("ns3:Date", X::executionDate), textOf("ns3:Risque", X::executionRisque),
                                    textOf("ns3:Exoneration", X::executionExoneration),
                                    through("ns3:PrestationFacturee", kExecutionBilled)};
constexpr Step kExecution[] = {through("", kExecutionFirst)};
constexpr Step kHospitalisation[] = {textOf("ns3:Debut", X::hospitalisationDebut),
                                     textOf("ns3:Fin", X::hospitalisationFin)};
// The first step matches every child element of a context and opens a child scope for each,
// recording its name and first text. The named steps after it can match the same element too, so
// an ns3:ArretDeTravail both opens a child scope and fills the context's slots. Being first, the
// any-element frame is pushed first and popped last.
constexpr Step kContext[] = {
    complete(Step{.name = kAnyElement,
         .every = true,
         .opens = Scope::child,
         .slot = slot(C::text),
         .text = true,
         .nameSlot = slot(C::name),
         .children = kChild}),
    complete(Step{.name = number("ns3:ArretDeTravail"), .slot = slot(X::arret), .children = kArret}),
    through("ns3:RepriseActivite", kReprise),
    complete(Step{.name = number("ns3:ServiceFacture"), .slot = slot(X::service), .children = kService}),
    complete(Step{.name = number("ns3:Execution"), .slot = slot(X::execution), .children = kExecution}),
    through("ns3:Hospitalisation", kHospitalisation),
};

// Under each ns3:Completude, which opens its own scope and records its "Q" attribute.
constexpr Step kCompletude[] = {textOf("ns3:Debut", Q::debut), textOf("ns3:Fin", Q::fin)};
constexpr Step kPmorale[] = {textOf("ns3:RaisonSociale", D::raisonSociale)};
constexpr Step kAssureur[] = {through("ns3:Pmorale", kPmorale)};
constexpr Step kCouverture[] = {through("ns3:Assureur", kAssureur)};
// Under ns3:CURMED only the first Date, Fonction and Couverture are followed; every ns3:Completude
// and ns3:ContexteMA is, each opening a scope that is handed over as it closes.
constexpr Step kRecord[] = {
    textOf("ns3:Date", D::date),
    textOf("ns3:Fonction", D::fonction),
    through("ns3:Couverture", kCouverture),
    complete(Step{.name = number("ns3:Completude"),
         .every = true,
         .opens = Scope::completude,
         .attribute = "Q",
         .attributeSlot = slot(Q::q),
         .children = kCompletude}),
    complete(Step{.name = number("ns3:ContexteMA"), .every = true, .opens = Scope::context, .children = kContext}),
};
constexpr Step kResponse[] = {complete(Step{.name = number("ns3:CURMED"), .slot = slot(D::record), .children = kRecord})};
constexpr Step kSubcode[] = {textOf("S:Value", D::faultValue)};
constexpr Step kCode[] = {through("S:Subcode", kSubcode)};
constexpr Step kReason[] = {textOf("S:Text", D::faultText)};
constexpr Step kFault[] = {through("S:Code", kCode), through("S:Reason", kReason)};
// A fault or a response: each one's slot marks which of them appeared.
constexpr Step kBody[] = {
    complete(Step{.name = number("S:Fault"), .slot = slot(D::fault), .children = kFault}),
    complete(Step{.name = number("ns4:ConsulterHistoriqueResponse"), .slot = slot(D::response), .children = kResponse}),
};
constexpr Step kEnvelope[] = {through("env:Body", kBody)};
constexpr Step kDocument[] = {through("soap:Envelope", kEnvelope)};
// The root has no name and stands for the document; the matcher gives it depth 0, so the envelope
// is matched at depth 1.
constexpr Step kRoot = complete(Step{.children = kDocument});

// All of a context child's slots are recorded in one Captures, so every ChildSlot must fit in it.
static_assert(static_cast<std::size_t>(C::count) <= Captures::kSlots);

} // namespace

// kRoot is a namespace-scope constant, so the reference stays valid for the whole program.
const Step& answerSteps() { return kRoot; }

namespace {

// A few bytes of the name pick its first place in a small open table, where the names are few (about one
// probe each).
constexpr std::size_t kTableSize = 256;

// For example "S:Code" (size 6): 6*31 + 'e'(101)*7 + 'd'(100)*3 + 'd'(100)*13 = 2493, and 2493 %
// 256 = 189. Names under two bytes all start at 0.
std::size_t slotOf(std::string_view name)
{
    const std::size_t size = name.size();
    if (size < 2)
        return 0;
    const auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
    return (size * 31 + at(size - 1) * 7 + at(size - 2) * 3 + at(std::min<std::size_t>(4, size - 1)) * 13) %
           kTableSize;
}

// Equal texts of the same size, compared eight bytes at a time without a call (the last eight overlapping).
bool sameText(std::string_view a, std::string_view b)
{
    // The caller compares sizes first; b is taken to be as long as a.
    const std::size_t size = a.size();
    if (size < 8)
        return a == b;
    std::uint64_t x;
    std::uint64_t y;
    // For size 12 the loop compares bytes 0–7 and the final step 4–11; for size 8 the loop is
    // skipped and bytes 0–7 are compared once.
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        // Copying into integers avoids reading the bytes through a misaligned pointer.
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, a.data() + size - 8, 8);
    std::memcpy(&y, b.data() + size - 8, 8);
    return x == y;
}

std::array<std::uint8_t, kTableSize> makeTable()
{
    std::array<std::uint8_t, kTableSize> table{};
    // Place value 0 means empty in the table, which works because number 0, any element, is never
    // inserted.
    for (std::size_t i = 1; i < std::size(kNames); ++i) {
        std::size_t at = slotOf(kNames[i]);
        // Linear probing: a taken place passes to the next one, wrapping at kTableSize.
        while (table[at] != 0)
            at = (at + 1) % kTableSize;
        table[at] = static_cast<std::uint8_t>(i);
    }
    return table;
}

} // namespace

std::uint8_t nameNumber(std::string_view elementName)
{
    // Built on the first call; a function-local static is initialised once, even with several
    // threads.
    static const std::array<std::uint8_t, kTableSize> table = makeTable();
    // Probing stops at an empty place, and there are far fewer names than places, so one is always
    // reached; sizes are compared first, as sameText needs.
    for (std::size_t at = slotOf(elementName); table[at] != 0; at = (at + 1) % kTableSize) {
        const std::string_view name = kNames[table[at]];
        if (name.size() == elementName.size() && sameText(name, elementName))
            return table[at];
    }
    // A name absent from kNames gets kOtherName, which no step's name holds, so only any-element
    // steps follow such an element.
    return kOtherName;
}

} // namespace hri

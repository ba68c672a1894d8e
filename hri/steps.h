#pragma once
// Where each text the conversion reads stands in the answer, as a tree of steps from the document down.
// Element names are matched as written, prefixes included ("soap:", "env:", "S:", "ns3:", "ns4:"); a step
// follows the first child element of its name (the conversion's path rule), or every one of them. What a
// step records goes into the slots of its scope: the document's, or that of the nearest step above it that
// opens one ("ns3:Completude", "ns3:ContexteMA", and each child of a context).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace hri {

enum class Scope : std::uint8_t { document, completude, context, child, none };

enum class DocumentSlot : std::uint8_t {
    fault,         // soap:Envelope/env:Body/S:Fault
    faultValue,    // .../S:Code/S:Subcode/S:Value
    faultText,     // .../S:Reason/S:Text
    response,      // soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse
    record,        // .../ns3:CURMED
    date,          // ns3:CURMED/ns3:Date
    fonction,      // ns3:CURMED/ns3:Fonction
    raisonSociale, // ns3:CURMED/ns3:Couverture/ns3:Assureur/ns3:Pmorale/ns3:RaisonSociale
};

enum class CompletudeSlot : std::uint8_t { q, debut, fin };

// The children of a "ns3:ContexteMA" that its nature reads, when it is "IJ" or "CP".
enum class ContextSlot : std::uint8_t {
    arret,        // ns3:ArretDeTravail
    arretDebut,   // ns3:ArretDeTravail/ns3:Debut
    arretFin,     // ns3:ArretDeTravail/ns3:Fin
    repriseType,  // ns3:RepriseActivite/ns3:Type
    service,      // ns3:ServiceFacture
    serviceDate,  // ns3:ServiceFacture/ns3:Date
    serviceRisque,
    serviceExoneration,
    execution,           // ns3:Execution
    executionDate,       // ns3:Execution, its first child element, then ns3:Date
    executionRisque,     // ... ns3:Risque
    executionExoneration,// ... ns3:Exoneration
    executionQuantite,   // ... ns3:PrestationFacturee/ns3:Quantite
    hospitalisationDebut,// ns3:Hospitalisation/ns3:Debut
    hospitalisationFin,  // ns3:Hospitalisation/ns3:Fin
};

// One child element of a context: its nature when it is the first "ns3:Nature", else a care line; the
// coded values are an element ("ns3:Cadre"...), its attribute "L", its "ns3:Code" and its "ns3:Libelle".
enum class ChildSlot : std::uint8_t {
    name,
    text,
    cadre, cadreL, cadreCode, cadreLibelle,
    billed, billedDate, billedRisque, billedExoneration, billedCoefficient, // ns3:PrestationFacturee
    billedNature, billedNatureL, billedNatureCode, billedNatureLibelle,
    billedProf, billedProfL, billedProfCode, billedProfLibelle,             // its ns3:AttributProf
    detail, delivre, delivreL, delivreCode, delivreLibelle, detailQuantite, // its ns3:DetailDePrestation
    act, actDate, actRisque, actExoneration,                                // ns3:ActeFacture
    acte, acteL, acteCode, acteLibelle,
    executant, executantProf, executantProfL, executantProfCode, executantProfLibelle, // ns3:Executant
    count
};

// The names the steps follow, by number (kAnyElement: any element; kOtherName: a name no step follows).
inline constexpr std::uint8_t kAnyElement = 0;
inline constexpr std::uint8_t kOtherName = 0xFF;
// An element's name's number: looked up once per element, compared as a number by each step.
std::uint8_t nameNumber(std::string_view elementName);

struct Step {
    std::uint8_t name = kAnyElement;
    bool every = false;             // every element of that name, else the first one only
    Scope opens = Scope::none;      // a new scope for each element it follows
    std::uint8_t slot = 0xFF;       // marked when the element is there, with its first text when `text`
    bool text = false;
    std::uint8_t nameSlot = 0xFF;   // the element's name as written
    std::string_view attribute{};   // its value (empty when absent) in attributeSlot
    std::uint8_t attributeSlot = 0xFF;
    std::span<const Step> children{};
    // The children's names in one place, for the lookup each element makes.
    std::array<std::uint8_t, 8> childNames{};
};

// The document's step: its children are what the conversion reads of an HRI answer.
const Step& answerSteps();

} // namespace hri

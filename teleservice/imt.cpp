// IMT: who is the declared treating physician of a patient (LireMT).

#include "teleservice/beneficiary_numbers.h"
#include "teleservice/bodies.h"
#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

// Appends the SI_REQMT request: a timestamp, then the beneficiary with its numbers, birth date and
// rank, then its coverage with the regime and the optional Organisme and Centre. A required input
// that is missing or invalid throws partway, leaving the children already appended in body.
void appendLireMT(pugi::xml_node body, const BodyInput& in)
{
    pugi::xml_node request = body.append_child("urn2:SI_REQMT");
    appendText(request, "urn2:Temps", in.timestamp);
    pugi::xml_node beneficiaire = request.append_child("urn2:BENEFICIAIRE");
    appendBeneficiaryNumbers(beneficiaire, "urn3:", in.root, false);
    appendText(beneficiaire, "urn3:DateNai", input::requiredText(in.root, "Beneficiaire", "Date_naissance"));
    appendText(beneficiaire, "urn3:RangNai", input::requiredText(in.root, "Beneficiaire", "Rang"));
    pugi::xml_node couverture = beneficiaire.append_child("urn3:COUVERTURE");
    appendText(couverture, "urn3:GrandRegime", input::requiredText(in.root, "MedicoAdmin", "Regime"));
    appendOptional(couverture, "urn3:Organisme", input::optionalText(in.root, "MedicoAdmin", "Organisme"));
    appendOptional(couverture, "urn3:EntiteGestion", input::optionalText(in.root, "MedicoAdmin", "Centre"));
}

} // namespace teleservice

// ALD: the patient's long-term illness records for the requesting professional (lister).

#include "teleservice/beneficiary_numbers.h"
#include "teleservice/bodies.h"
#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

// Unlike IMT's, the coverage's fund and centre are required.
void appendListerAld(pugi::xml_node body, const BodyInput& in)
{
    // The request element sits inside aff:listerRequest, and every field below is appended to it
    // in the order of these calls, which is the order they come out in.
    pugi::xml_node request = body.append_child("aff:listerRequest").append_child("request");
    appendText(request, "urn3:Horodatage", in.timestamp);
    pugi::xml_node numero = appendText(request.append_child("urn3:PARTENAIREDESANTE"), "urn4:Numero",
                                       input::requiredText(in.root, "PS", "RPPS"));
    // The "R" attribute tags the professional's number as an RPPS identifier.
    setAttribute(numero, "R", "RPPS");

    pugi::xml_node beneficiaire = request.append_child("urn3:BENEFICIAIRE");
    // Passing true asks for the qualified form under the "urn5:" prefix: "Nir" with R="NIR", only
    // when the patient's own number is given, then "NirOD" with R="NIROD".
    appendBeneficiaryNumbers(beneficiaire, "urn5:", in.root, true);
    appendText(beneficiaire, "urn5:DateNai", input::requiredText(in.root, "Beneficiaire", "Date_naissance"));
    appendText(beneficiaire, "urn5:Rang", input::requiredText(in.root, "Beneficiaire", "Rang"));
    // All three coverage codes are read as required, so a missing scheme, fund or centre fails the
    // whole body instead of sending a partial coverage.
    pugi::xml_node couverture = beneficiaire.append_child("urn5:COUVERTURE");
    appendText(couverture, "urn5:GrandRegime", input::requiredText(in.root, "MedicoAdmin", "Regime"));
    appendText(couverture, "urn5:Organisme", input::requiredText(in.root, "MedicoAdmin", "Organisme"));
    appendText(couverture, "urn5:EntiteGestion", input::requiredText(in.root, "MedicoAdmin", "Centre"));
}

} // namespace teleservice

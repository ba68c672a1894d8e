// The two contexts of the header: insurance (ContexteBAM) and software (ContexteLPS).

#include "teleservice/common.h"
#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

pugi::xml_node Common::appendContexteBAMStart(pugi::xml_node contexte)
{
    appendText(contexte, "ctxbam:Id", newIdentifier());
    appendText(contexte, "ctxbam:Temps", timestamp);
    appendText(contexte, "ctxbam:Emetteur", input::requiredString(root(), "Extras", "Emetteur"));
    appendOptional(contexte, "ctxbam:DateRef", input::optionalString(root(), "Extras", "DateRef"));
    pugi::xml_node couverture = contexte.append_child("ctxbam:COUVERTURE");
    appendText(couverture, "ctxbam:GrandRegime", input::requiredString(root(), "MedicoAdmin", "Regime"));
    appendOptional(couverture, "ctxbam:Organisme", input::optionalString(root(), "MedicoAdmin", "Organisme"));
    appendOptional(couverture, "ctxbam:CodeCentre", input::optionalString(root(), "MedicoAdmin", "Centre"));
    return couverture;
}

void Common::buildContexteBAM(pugi::xml_node contexte)
{
    pugi::xml_node couverture = appendContexteBAMStart(contexte);
    pugi::xml_node assure = couverture.append_child("ctxbam:ASSURE").append_child("ctxbam:Id");
    appendText(assure, "ctxbam:Num", input::requiredString(root(), "Assure", "NSS"));
    appendText(assure, "ctxbam:Cle", input::requiredString(root(), "Assure", "Cle"));

    pugi::xml_node beneficiaire = couverture.append_child("ctxbam:BENEFICIAIRE");
    if (input::has(root(), "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = beneficiaire.append_child("ctxbam:Nir");
        appendText(nir, "ctxbam:Num", input::requiredString(root(), "Beneficiaire", "Numero_individuel"));
        appendText(nir, "ctxbam:Cle", input::requiredString(root(), "Beneficiaire", "Cle_individuel"));
        if (!input::has(omitted.cref(), "Beneficiaire", "Date_individuel"))
            appendOptional(nir, "ctxbam:DateCertification",
                           input::optionalString(root(), "Beneficiaire", "Date_individuel"));
    }
    appendText(beneficiaire, "ctxbam:DateNai", input::requiredString(root(), "Beneficiaire", "Date_naissance"));
    appendText(beneficiaire, "ctxbam:Rang", input::requiredString(root(), "Beneficiaire", "Rang"));
}

void Common::buildShortContexteBAM(pugi::xml_node contexte) { appendContexteBAMStart(contexte); }

void Common::buildContexteLPS(pugi::xml_node contexte)
{
    appendText(contexte, "ctxlps:Id", newIdentifier());
    appendText(contexte, "ctxlps:Temps", timestamp);
    appendText(contexte, "ctxlps:Emetteur", input::requiredString(root(), "Extras", "Emetteur"));
    pugi::xml_node lps = contexte.append_child("ctxlps:LPS");
    pugi::xml_node idam = appendText(lps, "ctxlps:IDAM", input::requiredString(root(), "LPS", "IDAM"));
    setAttribute(idam, "R", "4");
    appendText(lps, "ctxlps:Version", input::requiredString(root(), "LPS", "Version"));
    appendText(lps, "ctxlps:Instance", input::requiredString(root(), "LPS", "Instance"));
    appendText(lps, "ctxlps:Nom", input::requiredString(root(), "LPS", "Nom"));
}

} // namespace teleservice

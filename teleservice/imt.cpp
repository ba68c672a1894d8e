#include "teleservice/imt.h"

#include "teleservice/input.h"
#include "teleservice/namespaces.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

IMT::IMT(Collaborators collaborators) : Common(std::move(collaborators))
{
    serviceName = "IMT";
    action = "urn:MT:3.0.0:LireMT";
    withContexteBAM = true;
    // The reading request carries no certification date of the patient's number.
    (*omitted.get())["Beneficiaire"]["Date_individuel"] = true;
}

void IMT::declareNamespaces(pugi::xml_node envelope)
{
    Common::declareNamespaces(envelope);
    declareNamespace(envelope, "urn3", ns::kBeneficiaire);
    declareNamespace(envelope, "urn2", ns::kRequeteMedecinTraitant);
}

void IMT::buildBody(pugi::xml_node body)
{
    pugi::xml_node request = body.append_child("urn2:SI_REQMT");
    appendText(request, "urn2:Temps", timestamp);
    pugi::xml_node beneficiaire = request.append_child("urn2:BENEFICIAIRE");
    if (input::has(root(), "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = beneficiaire.append_child("urn3:Nir");
        appendText(nir, "urn3:Num", input::requiredText(root(), "Beneficiaire", "Numero_individuel"));
        appendText(nir, "urn3:Cle", input::requiredText(root(), "Beneficiaire", "Cle_individuel"));
    }
    pugi::xml_node nirOd = beneficiaire.append_child("urn3:NirOD");
    appendText(nirOd, "urn3:Num", input::requiredText(root(), "Assure", "NSS"));
    appendText(nirOd, "urn3:Cle", input::requiredText(root(), "Assure", "Cle"));
    appendText(beneficiaire, "urn3:DateNai", input::requiredText(root(), "Beneficiaire", "Date_naissance"));
    appendText(beneficiaire, "urn3:RangNai", input::requiredText(root(), "Beneficiaire", "Rang"));
    pugi::xml_node couverture = beneficiaire.append_child("urn3:COUVERTURE");
    appendText(couverture, "urn3:GrandRegime", input::requiredText(root(), "MedicoAdmin", "Regime"));
    appendOptional(couverture, "urn3:Organisme", input::optionalText(root(), "MedicoAdmin", "Organisme"));
    appendOptional(couverture, "urn3:EntiteGestion", input::optionalText(root(), "MedicoAdmin", "Centre"));
}

} // namespace teleservice

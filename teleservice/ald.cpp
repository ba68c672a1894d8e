#include "teleservice/ald.h"

#include "teleservice/input.h"
#include "teleservice/namespaces.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

ALD::ALD(Collaborators collaborators) : Common(std::move(collaborators))
{
    serviceName = "ALD";
    action = "urn:ald:1.0.0:lister";
    withContexteBAM = true;
}

void ALD::declareNamespaces(pugi::xml_node envelope)
{
    Common::declareNamespaces(envelope);
    declareNamespace(envelope, "urn3", ns::kRequeteAld);
    declareNamespace(envelope, "urn4", ns::kPartenaireSante);
    declareNamespace(envelope, "urn5", ns::kBeneficiaire);
    declareNamespace(envelope, "xd", ns::kXmlDsig);
    declareNamespace(envelope, "xe", ns::kXmlEncryption);
    declareNamespace(envelope, "aff", ns::kAffectionLongueDuree);
}

void ALD::buildBody(pugi::xml_node body)
{
    pugi::xml_node request = body.append_child("aff:listerRequest").append_child("request");
    appendText(request, "urn3:Horodatage", timestamp);
    pugi::xml_node numero = appendText(request.append_child("urn3:PARTENAIREDESANTE"), "urn4:Numero",
                                       input::requiredText(root(), "PS", "RPPS"));
    setAttribute(numero, "R", "RPPS");

    pugi::xml_node beneficiaire = request.append_child("urn3:BENEFICIAIRE");
    if (input::has(root(), "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = beneficiaire.append_child("urn5:Nir");
        setAttribute(nir, "R", "NIR");
        appendText(nir, "urn5:Num", input::requiredText(root(), "Beneficiaire", "Numero_individuel"));
        appendText(nir, "urn5:Cle", input::requiredText(root(), "Beneficiaire", "Cle_individuel"));
    }
    pugi::xml_node nirOd = beneficiaire.append_child("urn5:NirOD");
    setAttribute(nirOd, "R", "NIROD");
    appendText(nirOd, "urn5:Num", input::requiredText(root(), "Assure", "NSS"));
    appendText(nirOd, "urn5:Cle", input::requiredText(root(), "Assure", "Cle"));
    appendText(beneficiaire, "urn5:DateNai", input::requiredText(root(), "Beneficiaire", "Date_naissance"));
    appendText(beneficiaire, "urn5:Rang", input::requiredText(root(), "Beneficiaire", "Rang"));
    pugi::xml_node couverture = beneficiaire.append_child("urn5:COUVERTURE");
    appendText(couverture, "urn5:GrandRegime", input::requiredText(root(), "MedicoAdmin", "Regime"));
    appendText(couverture, "urn5:Organisme", input::requiredText(root(), "MedicoAdmin", "Organisme"));
    appendText(couverture, "urn5:EntiteGestion", input::requiredText(root(), "MedicoAdmin", "Centre"));
}

} // namespace teleservice

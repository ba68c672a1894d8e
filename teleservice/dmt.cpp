#include "teleservice/dmt.h"

#include "teleservice/input.h"
#include "teleservice/namespaces.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

namespace {

using utils::json::ConstJsonRef;

void appendDonneesVitale(pugi::xml_node request, const ConstJsonRef& root)
{
    pugi::xml_node donnees = request.append_child("vit:donneesVitale");
    setAttribute(donnees, "niveau", "01.00");
    setAttribute(donnees.append_child("vit:carte"), "nature", input::requiredText(root, "MedicoAdmin", "Type_carte"));

    pugi::xml_node contrat = donnees.append_child("vit:contratAMO");
    pugi::xml_node matricule = contrat.append_child("vit:matriculeAssure");
    setAttribute(matricule, "cle", input::requiredText(root, "Assure", "Cle"));
    matricule.text().set(input::requiredText(root, "Assure", "NSS").c_str());
    pugi::xml_node organisme = contrat.append_child("vit:organismeAMO");
    setAttribute(organisme, "codeCaisse", input::requiredText(root, "MedicoAdmin", "Organisme"));
    setAttribute(organisme, "codeRegime", input::requiredText(root, "MedicoAdmin", "Regime"));
    setAttribute(organisme, "codeCentre", input::requiredText(root, "MedicoAdmin", "Centre"));

    pugi::xml_node beneficiaire = donnees.append_child("vit:beneficiaire");
    setAttribute(beneficiaire, "porteur", input::requiredText(root, "Beneficiaire", "Porteur"));
    pugi::xml_node identite = beneficiaire.append_child("vit:identite");
    if (input::has(root, "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = identite.append_child("vit:NIRcertifie");
        setAttribute(nir, "cle", input::requiredText(root, "Beneficiaire", "Cle_individuel"));
        setOptionalAttribute(nir, "dateCertification", input::optionalText(root, "Beneficiaire", "Date_individuel"));
        nir.text().set(input::requiredText(root, "Beneficiaire", "Numero_individuel").c_str());
    }
    pugi::xml_node nom = identite.append_child("vit:nomDetaille");
    setAttribute(nom, "prenom", input::requiredText(root, "Beneficiaire", "Prenom"));
    setAttribute(nom, "nomUsuel", input::requiredText(root, "Beneficiaire", "Nom"));
    setOptionalAttribute(nom, "nomFamille", input::optionalText(root, "Beneficiaire", "Nom_naissance"));
    pugi::xml_node naissance = identite.append_child("vit:dateNaissance");
    setAttribute(naissance, "rang", input::requiredText(root, "Beneficiaire", "Rang"));
    naissance.text().set(input::requiredText(root, "Beneficiaire", "Date_naissance").c_str());
}

void appendDonneesCps(pugi::xml_node request, const ConstJsonRef& root)
{
    pugi::xml_node donnees = request.append_child("cps:donneesCPS");
    setAttribute(donnees, "niveau", "01.00");
    pugi::xml_node porteur = donnees.append_child("cps:porteur");
    setAttribute(porteur, "nomPatronymique", input::requiredText(root, "PS", "Nom"));
    setAttribute(porteur, "prenomUsuel", input::requiredText(root, "PS", "Prenom"));
    pugi::xml_node identifiant = porteur.append_child("cps:situationExercice")
                                     .append_child("cps:situationFacturation")
                                     .append_child("cps:identifiantFacturation");
    setAttribute(identifiant, "cle", input::requiredText(root, "PS", "Cle"));
    identifiant.text().set(input::requiredText(root, "PS", "Numero").c_str());
}

} // namespace

DMT::DMT(Collaborators collaborators) : Common(std::move(collaborators))
{
    serviceName = "DMT";
    action = "urn:MT:2.1.0:TeledeclarerMT";
    withContexteBAM = true;
}

void DMT::declareNamespaces(pugi::xml_node envelope)
{
    Common::declareNamespaces(envelope);
    declareNamespace(envelope, "cps", ns::kDonneesCps);
    declareNamespace(envelope, "vit", ns::kDonneesVitale);
    declareNamespace(envelope, "dec", ns::kDeclarationMedecinTraitant);
}

void DMT::buildBody(pugi::xml_node body)
{
    pugi::xml_node request = body.append_child("dec:TeledeclarerMT");
    appendDonneesVitale(request, root());
    appendDonneesCps(request, root());
}

} // namespace teleservice

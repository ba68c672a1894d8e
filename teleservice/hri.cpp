#include "teleservice/hri.h"

#include "teleservice/input.h"
#include "teleservice/namespaces.h"
#include "teleservice/xml_tree.h"
#include "utils/time.h"

#include <array>

namespace teleservice {

namespace {

using utils::json::ConstJsonRef;

// The kinds of care asked for, in this order.
constexpr std::array<const char*, 7> kCareCodes = {"AM", "RD", "LB", "OF", "CP", "TR", "IJ"};

// "53" for the card type "T" exactly, "9" for any other or none.
std::string fonction(const ConstJsonRef& root)
{
    const auto type = input::optionalText(root, "MedicoAdmin", "Type_carte");
    return type && *type == "T" ? "53" : "9";
}

void appendRequetePersonne(pugi::xml_node request, const ConstJsonRef& root, const std::string& today)
{
    pugi::xml_node requete = request.append_child("curmed:RequetePersonne");
    setAttribute(requete, "PGMD_Version", "1.4");
    setAttribute(requete, "PGMD_Profil", "WPSREQ");
    setAttribute(requete, "Profil_Version", "1.7");
    appendText(requete, "curmed:Date", today);
    appendText(requete, "curmed:Fonction", fonction(root));
    pugi::xml_node certificat = requete.append_child("curmed:Sujet").append_child("curmed:Certificat");
    for (const char* code : kCareCodes)
        appendText(certificat.append_child("curmed:Objet"), "curmed:Code", code);
    pugi::xml_node validite = certificat.append_child("curmed:Validite");
    appendText(validite, "curmed:Debut", input::requiredText(root, "Extras", "Debut_Periode"));
    appendText(validite, "curmed:Fin", input::requiredText(root, "Extras", "Fin_Periode"));
}

void appendDonneesVitale(pugi::xml_node request, const ConstJsonRef& root)
{
    pugi::xml_node donnees = request.append_child("vitale:donneesVitale");
    setAttribute(donnees, "niveau", "01.00");
    pugi::xml_node contrat = donnees.append_child("vitale:contratAMO");
    pugi::xml_node matricule = contrat.append_child("vitale:matriculeAssure");
    setAttribute(matricule, "cle", input::requiredText(root, "Assure", "Cle"));
    matricule.text().set(input::requiredText(root, "Assure", "NSS").c_str());
    pugi::xml_node organisme = contrat.append_child("vitale:organismeAMO");
    setAttribute(organisme, "codeCaisse", input::requiredText(root, "MedicoAdmin", "Organisme"));
    setAttribute(organisme, "codeRegime", input::requiredText(root, "MedicoAdmin", "Regime"));
    setAttribute(organisme, "codeCentre", input::requiredText(root, "MedicoAdmin", "Centre"));

    pugi::xml_node identite = donnees.append_child("vitale:beneficiaire").append_child("vitale:identite");
    if (input::has(root, "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = identite.append_child("vitale:NIRcertifie");
        setAttribute(nir, "dateCertification", input::requiredText(root, "Beneficiaire", "Date_individuel"));
        setAttribute(nir, "cle", input::requiredText(root, "Beneficiaire", "Cle_individuel"));
        nir.text().set(input::requiredText(root, "Beneficiaire", "Numero_individuel").c_str());
    }
    // Written even without any attribute. "Nom_naisance" is the key's spelling for this service.
    pugi::xml_node nom = identite.append_child("vitale:nomDetaille");
    setOptionalAttribute(nom, "prenom", input::optionalText(root, "Beneficiaire", "Prenom"));
    setOptionalAttribute(nom, "nomUsuel", input::optionalText(root, "Beneficiaire", "Nom"));
    setOptionalAttribute(nom, "nomFamille", input::optionalText(root, "Beneficiaire", "Nom_naisance"));
    pugi::xml_node naissance = identite.append_child("vitale:dateNaissance");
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
    pugi::xml_node identifiant =
        porteur.append_child("cps:caracteristiquesNationales").append_child("cps:identifiantNational");
    setAttribute(identifiant, "type", input::requiredText(root, "PS", "Type_identifiant"));
    identifiant.text().set(input::requiredText(root, "PS", "Identifiant_national").c_str());
}

} // namespace

HRI::HRI(Collaborators collaborators) : Common(std::move(collaborators))
{
    serviceName = "HRI";
    action = "urn:HR:1.1.0:ConsulterHistorique";
    withContexteBAM = true;
}

void HRI::declareNamespaces(pugi::xml_node envelope)
{
    Common::declareNamespaces(envelope);
    declareNamespace(envelope, "xsi", ns::kSchemaInstance);
    declareNamespace(envelope, "hr", ns::kHistoriqueHr5);
    declareNamespace(envelope, "curmed", ns::kRequeteExp00);
    declareNamespace(envelope, "cps", ns::kDonneesCps);
    declareNamespace(envelope, "vitale", ns::kDonneesVitale);
    declareNamespace(envelope, "env", ns::kSoapEnvelope);
}

void HRI::buildBody(pugi::xml_node body)
{
    pugi::xml_node request = body.append_child("hr:ConsulterHistorique");
    appendRequetePersonne(request, root(), utils::utcStamp("%F", currentTime()));
    appendDonneesVitale(request, root());
    appendDonneesCps(request, root());
}

} // namespace teleservice

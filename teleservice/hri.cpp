// HRI: a patient's history of reimbursed care over a period (ConsulterHistorique).

#include "teleservice/bodies.h"
#include "teleservice/card_data.h"
#include "teleservice/input.h"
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

void appendPatient(pugi::xml_node request, const ConstJsonRef& root)
{
    pugi::xml_node donnees = appendDonneesVitale(request, "vitale:");
    appendContratAmo(donnees, "vitale:", root);
    // "vitale:nomDetaille" is written even without any attribute. "Nom_naisance" is the key's spelling for
    // this service.
    appendIdentite(donnees.append_child("vitale:beneficiaire"), "vitale:", root,
                   {{"dateCertification", "Beneficiaire", "Date_individuel", Required},
                    {"cle", "Beneficiaire", "Cle_individuel", Required}},
                   {{"prenom", "Beneficiaire", "Prenom", Optional},
                    {"nomUsuel", "Beneficiaire", "Nom", Optional},
                    {"nomFamille", "Beneficiaire", "Nom_naisance", Optional}});
}

void appendDoctor(pugi::xml_node request, const ConstJsonRef& root)
{
    pugi::xml_node identifiant = appendPorteurCps(request, root)
                                     .append_child("cps:caracteristiquesNationales")
                                     .append_child("cps:identifiantNational");
    setInputAttributes(identifiant, root, {{"type", "PS", "Type_identifiant", Required}});
    identifiant.text().set(input::requiredText(root, "PS", "Identifiant_national").c_str());
}

} // namespace

// The request's date is the day of this build, in UTC.
void appendConsulterHistorique(pugi::xml_node body, const BodyInput& in)
{
    pugi::xml_node request = body.append_child("hr:ConsulterHistorique");
    appendRequetePersonne(request, in.root, utils::utcStamp("%F", in.now));
    appendPatient(request, in.root);
    appendDoctor(request, in.root);
}

} // namespace teleservice

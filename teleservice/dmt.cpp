// DMT: the requesting doctor declared as the patient's treating physician (TeledeclarerMT). Most values
// are attributes.

#include "teleservice/bodies.h"
#include "teleservice/card_data.h"
#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

namespace {

using utils::json::ConstJsonRef;

// The patient, described from the input.
void appendPatient(pugi::xml_node request, const ConstJsonRef& root)
{
    // The patient elements use the "vit:" prefix; the card's nature comes from Type_carte and is
    // required.
    pugi::xml_node donnees = appendDonneesVitale(request, "vit:");
    setInputAttributes(donnees.append_child("vit:carte"), root, {{"nature", "MedicoAdmin", "Type_carte", Required}});
    appendContratAmo(donnees, "vit:", root);

    pugi::xml_node beneficiaire = donnees.append_child("vit:beneficiaire");
    // The porteur value is an attribute of vit:beneficiaire, not a child element.
    setInputAttributes(beneficiaire, root, {{"porteur", "Beneficiaire", "Porteur", Required}});
    // Cle_individuel, Prenom and Nom are required here, while Date_individuel and Nom_naissance
    // may be absent.
    appendIdentite(beneficiaire, "vit:", root,
                   {{"cle", "Beneficiaire", "Cle_individuel", Required},
                    {"dateCertification", "Beneficiaire", "Date_individuel", Optional}},
                   {{"prenom", "Beneficiaire", "Prenom", Required},
                    {"nomUsuel", "Beneficiaire", "Nom", Required},
                    {"nomFamille", "Beneficiaire", "Nom_naissance", Optional}});
}

// The doctor; cps:situationExercice is a child of cps:porteur.
void appendDoctor(pugi::xml_node request, const ConstJsonRef& root)
{
    // The three elements are nested one inside the next under the cps:porteur element that
    // appendPorteurCps returns, ending at identifiantFacturation.
    pugi::xml_node identifiant = appendPorteurCps(request, root)
                                     .append_child("cps:situationExercice")
                                     .append_child("cps:situationFacturation")
                                     .append_child("cps:identifiantFacturation");
    // The key goes in the "cle" attribute and the practitioner number becomes the element's text.
    setInputAttributes(identifiant, root, {{"cle", "PS", "Cle", Required}});
    identifiant.text().set(input::requiredText(root, "PS", "Numero").c_str());
}

} // namespace

void appendTeledeclarerMT(pugi::xml_node body, const BodyInput& in)
{
    // The patient is appended before the doctor, and the request's children keep this order.
    pugi::xml_node request = body.append_child("dec:TeledeclarerMT");
    appendPatient(request, in.root);
    appendDoctor(request, in.root);
}

} // namespace teleservice

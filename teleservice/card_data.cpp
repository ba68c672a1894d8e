/*
 * Builds the card-data elements that the DMT and HRI bodies share, from the JSON input.
 * setInputAttributes is the common step: it turns a list of attribute rules into XML attributes,
 * read and set in list order. appendDonneesVitale returns the container that the callers fill,
 * with appendContratAmo among others. appendPorteurCps returns the porteur element so the caller
 * can complete it.
 */
#include "teleservice/card_data.h"

#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

void setInputAttributes(pugi::xml_node element, const utils::json::ConstJsonRef& root,
                        std::initializer_list<InputAttribute> attributes)
{
    for (const InputAttribute& attribute : attributes) {
        // A required key goes through requiredText and fails when absent. An optional one goes
        // through setOptionalAttribute with nullopt when the key is missing.
        if (attribute.rule == Required)
            setAttribute(element, attribute.name, input::requiredText(root, attribute.object, attribute.key));
        else
            setOptionalAttribute(element, attribute.name, input::optionalText(root, attribute.object, attribute.key));
    }
}

pugi::xml_node appendDonneesVitale(pugi::xml_node request, const std::string& prefix)
{
    pugi::xml_node donnees = request.append_child((prefix + "donneesVitale").c_str());
    setAttribute(donnees, "niveau", "01.00");
    return donnees;
}

void appendContratAmo(pugi::xml_node donnees, const std::string& prefix, const utils::json::ConstJsonRef& root)
{
    pugi::xml_node contrat = donnees.append_child((prefix + "contratAMO").c_str());
    pugi::xml_node matricule = contrat.append_child((prefix + "matriculeAssure").c_str());
    // The key is an attribute and the number is the element's text, e.g. a matriculeAssure element
    // with cle set and the NSS inside.
    setInputAttributes(matricule, root, {{"cle", "Assure", "Cle", Required}});
    matricule.text().set(input::requiredText(root, "Assure", "NSS").c_str());
    // All three codes are required and come out as codeCaisse, codeRegime, codeCentre, in that
    // order.
    setInputAttributes(contrat.append_child((prefix + "organismeAMO").c_str()), root,
                       {{"codeCaisse", "MedicoAdmin", "Organisme", Required},
                        {"codeRegime", "MedicoAdmin", "Regime", Required},
                        {"codeCentre", "MedicoAdmin", "Centre", Required}});
}

void appendIdentite(pugi::xml_node beneficiaire, const std::string& prefix, const utils::json::ConstJsonRef& root,
                    std::initializer_list<InputAttribute> nirAttributes,
                    std::initializer_list<InputAttribute> nameAttributes)
{
    pugi::xml_node identite = beneficiaire.append_child((prefix + "identite").c_str());
    // NIRcertifie appears only when the patient's own number exists, whereas the name and birth
    // date elements are always written.
    if (input::has(root, "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = identite.append_child((prefix + "NIRcertifie").c_str());
        setInputAttributes(nir, root, nirAttributes);
        nir.text().set(input::requiredText(root, "Beneficiaire", "Numero_individuel").c_str());
    }
    setInputAttributes(identite.append_child((prefix + "nomDetaille").c_str()), root, nameAttributes);
    // The birth rank becomes the "rang" attribute and the birth date the text; both are required.
    pugi::xml_node naissance = identite.append_child((prefix + "dateNaissance").c_str());
    setInputAttributes(naissance, root, {{"rang", "Beneficiaire", "Rang", Required}});
    naissance.text().set(input::requiredText(root, "Beneficiaire", "Date_naissance").c_str());
}

pugi::xml_node appendPorteurCps(pugi::xml_node request, const utils::json::ConstJsonRef& root)
{
    // Unlike the Vitale pieces, the CPS elements use the fixed "cps:" prefix.
    pugi::xml_node donnees = request.append_child("cps:donneesCPS");
    setAttribute(donnees, "niveau", "01.00");
    pugi::xml_node porteur = donnees.append_child("cps:porteur");
    // Both of the doctor's names are required.
    setInputAttributes(porteur, root,
                       {{"nomPatronymique", "PS", "Nom", Required}, {"prenomUsuel", "PS", "Prenom", Required}});
    return porteur;
}

} // namespace teleservice

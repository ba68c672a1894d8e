// AAT4: the sick-leave notice (CreerFluxAATv2).

#include "teleservice/bodies.h"

#include "core/plugin_exception.h"
#include "teleservice/dates.h"
#include "teleservice/family_names.h"
#include "teleservice/input.h"
#include "teleservice/postal_address.h"
#include "teleservice/xml_tree.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace teleservice {

namespace {

using utils::json::ConstJsonRef;

// The qualifier of each illness, in the order of the "Maladie" array.
constexpr std::array<const char*, 3> kIllnessQualifiers = {"A", "G", "P"};

// Writes one cer:Identite element. Its text is the "ID" member and its Q attribute is the "Q"
// member; both members are required.
void appendIdentite(pugi::xml_node parent, const ConstJsonRef& identite)
{
    pugi::xml_node element = appendText(parent, "cer:Identite", input::requiredText(identite, "ID"));
    setAttribute(element, "Q", input::requiredText(identite, "Q"));
}

void appendMaladies(pugi::xml_node arret, const ConstJsonRef& maladies)
{
    // At most three illnesses are allowed, one per qualifier. A fourth entry throws
    // PluginException with code -1 before any cer:Maladie has been appended.
    const unsigned count = input::arraySize(maladies);
    if (count > kIllnessQualifiers.size())
        throw PluginException(fmt::format("Trop de maladies dans \"Beneficiaire/ArretDeTravail/Maladie\" : {} "
                                          "éléments, {} au plus.",
                                          count, kIllnessQualifiers.size()),
                              -1);
    for (unsigned k = 0; k < count; ++k) {
        pugi::xml_node classe = appendText(arret.append_child("cer:Maladie"), "cer:Classe",
                                           input::requiredString(maladies.at(k), "Classe"));
        // The k-th entry takes the k-th qualifier, so two entries are tagged A and then G.
        setAttribute(classe, "Q", kIllnessQualifiers[k]);
    }
}

void appendCirconstances(pugi::xml_node arret, const ConstJsonRef& circonstances)
{
    // Each circumstance needs a Nature; its Date is written only when it is present.
    for (unsigned k = 0, count = input::arraySize(circonstances); k < count; ++k) {
        const ConstJsonRef circonstance = circonstances.at(k);
        pugi::xml_node element = arret.append_child("cer:Circonstance");
        appendText(element, "cer:Nature", input::requiredString(circonstance, "Nature"));
        appendOptional(element, "cer:Date", input::optionalString(circonstance, "Date"));
    }
}

// An argument without any member worth sending (an empty "Info" is none) is left out.
void appendArguments(pugi::xml_node arret, const ConstJsonRef& arguments)
{
    for (unsigned k = 0, count = input::arraySize(arguments); k < count; ++k) {
        const ConstJsonRef argument = arguments.at(k);
        const auto code = input::optionalString(argument, "Code");
        const auto libelle = input::optionalString(argument, "Libelle");
        const auto codification = input::optionalString(argument, "Codification");
        const auto info = input::nonEmptyString(argument, "Info");
        if (!code && !libelle && !codification && !info)
            continue;
        // The element is appended only after the check above, so a skipped argument leaves no
        // empty cer:Argument behind.
        pugi::xml_node element = arret.append_child("cer:Argument");
        appendOptional(element, "cer:Code", code);
        appendOptional(element, "cer:Libelle", libelle);
        appendOptional(element, "cer:Codification", codification);
        appendOptional(element, "cer:Info", info);
    }
}

void appendStructure(pugi::xml_node prescripteur, const ConstJsonRef& structure)
{
    pugi::xml_node element = prescripteur.append_child("cer:Structure");
    // Every Identite entry of the structure is written, in input order, unlike the Prescripteur,
    // which writes exactly two.
    const ConstJsonRef identites = structure.at_unwrap("Identite");
    for (unsigned k = 0, count = input::arraySize(identites); k < count; ++k)
        appendIdentite(element, identites.at(k));
    appendOptional(element, "cer:RaisonSociale", input::optionalString(structure, "RaisonSociale"));
    // The address is sent as a single cer:Ligne inside cer:Adresse.
    if (const auto adresse = input::nonEmptyString(structure, "Adresse"))
        appendText(element.append_child("cer:Adresse"), "cer:Ligne", *adresse);
}

void appendArretDeTravail(pugi::xml_node beneficiaire, const ConstJsonRef& root)
{
    // The order of the appends below is the order of the children in the XML: Nature, the two
    // dates, illnesses, circumstances, the optional resumption, then arguments.
    const ConstJsonRef arret = root.at_unwrap("Beneficiaire", "ArretDeTravail");
    pugi::xml_node element = beneficiaire.append_child("cer:ArretDeTravail");
    appendText(element, "cer:Nature", input::requiredString(arret, "Nature"));
    appendText(element, "cer:DateDeb", input::requiredString(arret, "DateDeb"));
    appendText(element, "cer:DateFin", input::requiredString(arret, "DateFin"));
    appendMaladies(element, arret.at_unwrap("Maladie"));
    appendCirconstances(element, arret.at_unwrap("Circonstance"));
    // RepriseActivite is optional, but once it is present both of its dates are required.
    if (const auto reprise = arret.find("RepriseActivite")) {
        pugi::xml_node node = element.append_child("cer:RepriseActivite");
        appendText(node, "cer:Date", input::requiredString(*reprise, "Date"));
        appendText(node, "cer:DateFin", input::requiredString(*reprise, "DateFin"));
    }
    appendArguments(element, arret.at_unwrap("Argument"));
}

void appendSorties(pugi::xml_node beneficiaire, const ConstJsonRef& root)
{
    // SortieStandard becomes an element only when its Date is given. SortieException, when
    // present, needs both Date and Info, and its Info is wrapped in a cer:Argument.
    if (const auto date = input::optionalString(root.at_unwrap("Beneficiaire"), "SortieStandard", "Date"))
        appendText(beneficiaire.append_child("cer:SortieStandard"), "cer:Date", *date);
    if (const auto sortie = root.find("Beneficiaire", "SortieException")) {
        pugi::xml_node element = beneficiaire.append_child("cer:SortieException");
        appendText(element, "cer:Date", input::requiredString(*sortie, "Date"));
        appendText(element.append_child("cer:Argument"), "cer:Info", input::requiredString(*sortie, "Info"));
    }
}

void appendBeneficiaire(pugi::xml_node avis, const ConstJsonRef& root)
{
    const ConstJsonRef beneficiaire = root.at_unwrap("Beneficiaire");
    pugi::xml_node element = avis.append_child("cer:Beneficiaire");
    appendOptional(element, "cer:NIR", input::optionalString(beneficiaire, "NSS"));
    appendFamilyNames(element, "cer:NomFamille", "cer:NomUsage", beneficiaire);
    appendOptional(element, "cer:Prenom", input::optionalString(beneficiaire, "Prenom"));
    appendText(element, "cer:Qualite", input::requiredString(beneficiaire, "Qualite"));
    // The day-first birth date is converted by isoFromDayFirst, which also receives the member's
    // path.
    appendText(element, "cer:DateNai",
               isoFromDayFirst(input::requiredText(beneficiaire, "Date_naissance"), "Beneficiaire/Date_naissance"));
    appendOptional(element, "cer:Rang", input::optionalString(beneficiaire, "Rang"));
    if (const auto adresse = beneficiaire.find("Adresse"))
        appendPostalAddress(element, "cer:", "AdresseVisite", *adresse, input::optionalString);
    if (const auto telephone = input::optionalString(beneficiaire, "Telephone"))
        appendText(element.append_child("cer:Telephone"), "cer:Numero", *telephone);

    pugi::xml_node activite = element.append_child("cer:Activite");
    // The input member is "Status", while the element it fills is cer:Statut.
    appendText(activite, "cer:Statut", input::requiredString(beneficiaire.at_unwrap("Activite"), "Status"));
    appendOptional(activite, "cer:Fin", input::optionalString(beneficiaire, "Activite", "Fin"));
    appendOptional(activite, "cer:Info", input::optionalString(beneficiaire, "Activite", "Info"));
    appendText(element.append_child("cer:Assureur"), "cer:ORGIR",
               input::requiredString(beneficiaire.at_unwrap("Assureur"), "ORGIR"));
    // These are called last, so the stoppage and the exits follow the identity, activity and
    // insurer inside cer:Beneficiaire.
    appendArretDeTravail(element, root);
    appendSorties(element, root);
}

void appendPrescripteur(pugi::xml_node avis, const ConstJsonRef& root)
{
    const ConstJsonRef prescripteur = root.at_unwrap("Prescripteur");
    pugi::xml_node element = avis.append_child("cer:Prescripteur");
    const ConstJsonRef identites = prescripteur.at_unwrap("Identite");
    // Only the first two Identite entries are written, in that order; any further entries are not
    // sent.
    appendIdentite(element, identites.at(0));
    appendIdentite(element, identites.at(1));
    appendText(element, "cer:Nom", input::requiredString(prescripteur, "Nom"));
    appendOptional(element, "cer:Prenom", input::optionalString(prescripteur, "Prenom"));
    if (const auto structure = prescripteur.find("Structure"))
        appendStructure(element, *structure);
    // Cadre is optional, but once it is present both Libelle and Code are required.
    if (const auto cadre = prescripteur.find("Cadre")) {
        pugi::xml_node node = element.append_child("cer:Cadre");
        appendText(node, "cer:Libelle", input::requiredString(*cadre, "Libelle"));
        appendText(node, "cer:Code", input::requiredString(*cadre, "Code"));
    }
}

void appendEmployeur(pugi::xml_node avis, const ConstJsonRef& root)
{
    const auto employeur = root.find("Employeur");
    if (!employeur)
        return;
    // cer:Employeur is appended whenever Employeur exists. Its four members then go through
    // nonEmptyString and appendOptional in the order listed.
    pugi::xml_node element = avis.append_child("cer:Employeur");
    for (const auto& [member, name] :
         {std::pair{"RaisonSociale", "cer:RaisonSociale"}, std::pair{"Adresse", "cer:Adresse"},
          std::pair{"Telephone", "cer:Telephone"}, std::pair{"Email", "cer:Email"}})
        appendOptional(element, name, input::nonEmptyString(*employeur, member));
}

} // namespace

void appendAvisArretTravail(pugi::xml_node body, const BodyInput& in)
{
    // The whole notice is built under cer:CreerFluxAATv2Request/urn3:AvisArretTravail. The order
    // of the appends is the order of the elements: identification, time, type, info, beneficiary,
    // prescriber, optional employer, then the insured person's NIR.
    pugi::xml_node avis = body.append_child("cer:CreerFluxAATv2Request").append_child("urn3:AvisArretTravail");
    // The identification is the same fixed text whatever the input.
    appendText(avis, "cer:Identification", "AAT-LPS");
    // The request's timestamp is written through withMilliseconds, not read from the JSON input.
    appendText(avis, "cer:Temps", withMilliseconds(in.timestamp));
    appendText(avis, "cer:Type", input::requiredString(in.root, "AAT", "Type"));
    appendText(avis, "cer:Info", input::requiredString(in.root, "AAT", "Info"));
    appendBeneficiaire(avis, in.root);
    appendPrescripteur(avis, in.root);
    appendEmployeur(avis, in.root);
    appendText(avis.append_child("cer:Assure"), "cer:NIR", input::requiredString(in.root, "Assure", "NSS"));
}

} // namespace teleservice

/*
 * Builds the ATMP certificate body from the host's JSON input, and adds the billing attribute to
 * the professional's assertion. appendCertificatMedicalAtmp writes the header fields first. It
 * then calls the helpers for the insured person, care, prescriber and employer in that order, and
 * each appends its own children under urn5:CertificatMedicalATMP. Day-first input dates go through
 * isoFromDayFirst together with the input path of their field. Required values fail through the
 * input wrappers, and optional ones are left out when absent.
 */
#include "teleservice/bodies.h"

#include "teleservice/dates.h"
#include "teleservice/employer_address.h"
#include "teleservice/family_names.h"
#include "teleservice/input.h"
#include "teleservice/postal_address.h"
#include "teleservice/xml_tree.h"

#include <string>

namespace teleservice {

namespace {

using utils::json::ConstJsonRef;

// The first child of that name, appended when there is none.
pugi::xml_node childOrNew(pugi::xml_node parent, const char* name)
{
    // Reusing an existing child means an assertion that already has an AttributeStatement or
    // Attribute gets no duplicate sibling.
    pugi::xml_node child = parent.child(name);
    return child ? child : parent.append_child(name);
}

// The key must be present; its day-first text is converted to ISO.
std::string requiredDate(const ConstJsonRef& object, std::string_view key, std::string_view inputPath)
{
    return isoFromDayFirst(input::requiredText(object, key), inputPath);
}

// An absent key gives nullopt without any parsing, and a present one is converted like a required
// date.
std::optional<std::string> optionalDate(const ConstJsonRef& object, std::string_view key, std::string_view inputPath)
{
    const auto text = input::optionalText(object, key);
    return text ? std::optional(isoFromDayFirst(*text, inputPath)) : std::nullopt;
}

void appendArretsDeTravail(pugi::xml_node assure, const ConstJsonRef& beneficiaire)
{
    // The two kinds are independent: each one present under Beneficiaire/ArretDeTravail gives one
    // urn5:ArretDeTravail, AAT first, so zero, one or two elements come out.
    for (const char* kind : {"AAT", "TravLeger"}) {
        const auto arret = beneficiaire.find("ArretDeTravail", kind);
        if (!arret)
            continue;
        // For example, the AAT start date is reported as "Beneficiaire/ArretDeTravail/AAT/" +
        // "DateDeb", i.e. "Beneficiaire/ArretDeTravail/AAT/DateDeb".
        const std::string path = std::string("Beneficiaire/ArretDeTravail/") + kind + "/";
        pugi::xml_node element = assure.append_child("urn5:ArretDeTravail");
        appendText(element, "urn5:Type", input::requiredText(*arret, "Nature"));
        appendText(element, "urn5:DateDebut", requiredDate(*arret, "DateDeb", path + "DateDeb"));
        appendText(element, "urn5:DateFin", requiredDate(*arret, "DateFin", path + "DateFin"));
    }
}

void appendSorties(pugi::xml_node assure, const ConstJsonRef& beneficiaire)
{
    // These objects sit directly under Beneficiaire, and the element name is the key with the
    // prefix, e.g. "urn5:SortieStandard".
    for (const char* kind : {"SortieStandard", "SortieException"}) {
        const auto sortie = beneficiaire.find(kind);
        if (!sortie)
            continue;
        pugi::xml_node element = assure.append_child((std::string("urn5:") + kind).c_str());
        const auto date = optionalDate(*sortie, "Date", std::string("Beneficiaire/") + kind + "/Date");
        // Autorise follows from the date alone: with a Date it is "O" and the ISO date follows;
        // without one it is "N" and no Date element is written.
        appendText(element, "urn5:Autorise", date ? "O" : "N");
        appendOptional(element, "urn5:Date", date);
        if (const auto info = input::optionalText(*sortie, "Info"))
            appendText(element.append_child("urn5:Argument"), "urn5:Texte", *info);
    }
}

void appendAssure(pugi::xml_node certificat, const ConstJsonRef& root)
{
    const ConstJsonRef beneficiaire = root.at_unwrap("Beneficiaire");
    pugi::xml_node assure = certificat.append_child("urn5:Assure");
    appendText(assure, "urn5:NIR", input::requiredText(beneficiaire, "NSS"));
    appendFamilyNames(assure, "urn5:NomFamille", "urn5:NomUsage", beneficiaire);
    appendOptional(assure, "urn5:Prenom", input::optionalString(beneficiaire, "Prenom"));
    appendOptional(assure, "urn5:Qualite", input::optionalString(beneficiaire, "Qualite"));
    appendOptional(assure, "urn5:DateNaissance",
                   optionalDate(beneficiaire, "Date_naissance", "Beneficiaire/Date_naissance"));
    // The address is written only when the object exists, and each of its fields is read as
    // optional text.
    if (const auto adresse = beneficiaire.find("Adresse"))
        appendPostalAddress(assure, "urn5:", "Adresse", *adresse, input::optionalText);
    if (const auto telephone = input::optionalText(beneficiaire, "Telephone"))
        appendText(assure.append_child("urn5:Telephone"), "urn5:Numero", *telephone);
    appendArretsDeTravail(assure, beneficiaire);
    appendSorties(assure, beneficiaire);
    // The resumption entry is read as a value in its own right rather than as an object with keys,
    // so its text comes from textOf before conversion; it is appended after the stoppages and
    // outings.
    if (const auto reprise = beneficiaire.find("ArretDeTravail", "RepriseActivite"))
        appendText(assure.append_child("urn5:RepriseActivite"), "urn5:Date",
                   isoFromDayFirst(input::textOf(*reprise, "ArretDeTravail/RepriseActivite"),
                                   "Beneficiaire/ArretDeTravail/RepriseActivite"));
}

void appendSoins(pugi::xml_node certificat, const ConstJsonRef& root)
{
    // DetailConstatation and its Date are required, while TraitMedical and EvalMedicale below are
    // each optional.
    const ConstJsonRef arret = root.at_unwrap("Beneficiaire", "ArretDeTravail");
    const ConstJsonRef constatation = arret.at_unwrap("DetailConstatation");
    pugi::xml_node detail = certificat.append_child("urn5:DetailConstatation");
    appendText(detail, "urn5:Date",
               requiredDate(constatation, "Date", "Beneficiaire/ArretDeTravail/DetailConstatation/Date"));
    appendOptional(detail, "urn5:Constatations", input::optionalText(constatation, "Constatation"));

    // Once TraitMedical is present, both Debut and Fin are required.
    if (const auto traitement = arret.find("TraitMedical")) {
        pugi::xml_node element = certificat.append_child("urn5:TraitMedical");
        appendText(element, "urn5:DateDebutSoins",
                   requiredDate(*traitement, "Debut", "Beneficiaire/ArretDeTravail/TraitMedical/Debut"));
        appendText(element, "urn5:DateFinSoins",
                   requiredDate(*traitement, "Fin", "Beneficiaire/ArretDeTravail/TraitMedical/Fin"));
    }
    if (const auto evaluation = arret.find("EvalMedicale")) {
        pugi::xml_node element = certificat.append_child("urn5:TraitMedical");
        appendText(element, "urn5:Constat", input::requiredString(*evaluation, "Constat"));
        appendText(element, "urn5:Date",
                   requiredDate(*evaluation, "Date", "Beneficiaire/ArretDeTravail/EvalMedicale/Date"));
        appendOptional(element, "urn5:Description", input::optionalText(*evaluation, "Description"));
    }
}

void appendPrescripteur(pugi::xml_node certificat, const ConstJsonRef& root)
{
    const ConstJsonRef prescripteur = root.at_unwrap("Prescripteur");
    pugi::xml_node element = certificat.append_child("urn5:Prescripteur");
    // Every prescriber field is optional, so with none given the element comes out empty.
    appendOptional(element, "urn5:ADELI", input::optionalText(prescripteur, "ADELI"));
    appendOptional(element, "urn5:RPPS", input::optionalText(prescripteur, "RPPS"));
    appendOptional(element, "urn5:PSAM", input::optionalText(prescripteur, "PSAM"));
    appendOptional(element, "urn5:NomFamille", input::optionalText(prescripteur, "Nom"));
    appendOptional(element, "urn5:Prenom", input::optionalText(prescripteur, "Prenom"));
    // Without a Structure object the prescriber element ends after the names; of the structure's
    // fields, only the address is read from inside Structure.
    const auto structure = prescripteur.find("Structure");
    if (!structure)
        return;
    // The structure's identity and name are read from the prescriber object itself.
    pugi::xml_node node = element.append_child("urn5:Structure");
    appendOptional(node, "urn5:Identite", input::optionalText(prescripteur, "ID"));
    appendOptional(node, "urn5:RaisonSociale", input::optionalText(prescripteur, "RaisonSociale"));
    if (const auto adresse = structure->find("Adresse"))
        appendPostalAddress(node, "urn5:", "Adresse", *adresse, input::optionalText);
}

void appendEmployeur(pugi::xml_node certificat, const ConstJsonRef& root)
{
    // The employer block is optional as a whole, but once it is present its RaisonSociale is
    // required.
    const auto employeur = root.find("Employeur");
    if (!employeur)
        return;
    pugi::xml_node element = certificat.append_child("urn5:Employeur");
    appendText(element, "urn5:RaisonSociale", input::requiredText(*employeur, "RaisonSociale"));
    if (const auto text = input::optionalText(*employeur, "Adresse")) {
        // The address arrives as one text. When parseEmployerAddress gives nothing back, no
        // address element is written and no error is raised.
        if (const auto adresse = parseEmployerAddress(*text)) {
            pugi::xml_node node = element.append_child("urn5:Adresse");
            appendText(node, "urn5:CodePostal", adresse->postcode);
            appendText(node, "urn5:Localite", adresse->town);
            appendText(node, "urn5:Ligne", adresse->line);
        }
    }
    if (const auto telephone = input::optionalText(*employeur, "Telephone"))
        appendText(element.append_child("urn5:Telephone"), "urn5:Numero", *telephone);
    if (const auto email = input::optionalText(*employeur, "Email"))
        appendText(element.append_child("urn5:Email"), "urn5:Numero", *email);
}

} // namespace

// Nothing gives the billing identifier yet: the value is sent empty, as <AttributeValue/>.
void addBillingIdentifier(pugi::xml_node assertion)
{
    // The Attribute is either found or made under AttributeStatement, named, and given an
    // AttributeValue child only if it has none.
    pugi::xml_node attribute = childOrNew(childOrNew(assertion, "AttributeStatement"), "Attribute");
    attribute.append_attribute("Name").set_value("identifiantFacturation");
    childOrNew(attribute, "AttributeValue");
}

void appendCertificatMedicalAtmp(pugi::xml_node body, const BodyInput& in)
{
    pugi::xml_node certificat =
        body.append_child("urn3:creerFluxATMP").append_child("urn3:in0").append_child("urn4:CertificatMedicalATMP");
    appendText(certificat, "urn5:Identification", "CME-LPS");
    appendText(certificat, "urn5:Temps", withMilliseconds(in.timestamp));
    // The object is named "AAT" for this service too.
    for (const auto& [key, element] :
         {std::pair{"Nature", "urn5:Nature"}, std::pair{"Type", "urn5:Type"},
          std::pair{"Justification", "urn5:Justification"}, std::pair{"Info", "urn5:Info"}})
        appendText(certificat, element, input::requiredText(in.root, "AAT", key));
    // The insurer element holds only ORGIR, read from Beneficiaire.
    appendText(certificat.append_child("urn5:Assureur"), "urn5:ORGIR",
               input::requiredText(in.root, "Beneficiaire", "ORGIR"));
    // The helpers run in this order, which is also the order of their elements in the certificate.
    appendAssure(certificat, in.root);
    appendSoins(certificat, in.root);
    appendPrescripteur(certificat, in.root);
    appendEmployeur(certificat, in.root);
}

} // namespace teleservice

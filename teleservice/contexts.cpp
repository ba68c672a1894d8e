/*
 * Writes the two header contexts from the input JSON. The insurance context always gets the shared
 * children (identifier, time, issuer, coverage), and for most forms also the insured person and
 * beneficiary. The software context stands on its own. Required values come from
 * input::requiredString, so a missing one stops the build, while the optional ones may be absent.
 */
#include "teleservice/contexts.h"

#include "log/logger.h"
#include "teleservice/input.h"
#include "teleservice/uuid_text.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

namespace {

using utils::json::ConstJsonRef;

// The first children of both insurance contexts; answers ctxbam:COUVERTURE.
pugi::xml_node appendSharedChildren(pugi::xml_node contexte, const ConstJsonRef& root, const std::string& timestamp)
{
    // A fresh identifier each call, distinct from the software context's and from any earlier
    // build's.
    appendText(contexte, "ctxbam:Id", makeUuidText());
    appendText(contexte, "ctxbam:Temps", timestamp);
    appendText(contexte, "ctxbam:Emetteur", input::requiredString(root, "Extras", "Emetteur"));
    // DateRef, Organisme and CodeCentre are read with optionalString, so leaving them out does not
    // fail the build, unlike Emetteur and Regime.
    appendOptional(contexte, "ctxbam:DateRef", input::optionalString(root, "Extras", "DateRef"));
    pugi::xml_node couverture = contexte.append_child("ctxbam:COUVERTURE");
    appendText(couverture, "ctxbam:GrandRegime", input::requiredString(root, "MedicoAdmin", "Regime"));
    appendOptional(couverture, "ctxbam:Organisme", input::optionalString(root, "MedicoAdmin", "Organisme"));
    appendOptional(couverture, "ctxbam:CodeCentre", input::optionalString(root, "MedicoAdmin", "Centre"));
    return couverture;
}

// The insured person and the beneficiary: the full form's only difference with the short one.
void appendPersons(pugi::xml_node couverture, const ConstJsonRef& root, bool withCertificateDate)
{
    // ASSURE holds only an Id made of the number and its key; both are required whatever the form.
    pugi::xml_node assure = couverture.append_child("ctxbam:ASSURE").append_child("ctxbam:Id");
    appendText(assure, "ctxbam:Num", input::requiredString(root, "Assure", "NSS"));
    appendText(assure, "ctxbam:Cle", input::requiredString(root, "Assure", "Cle"));

    pugi::xml_node beneficiaire = couverture.append_child("ctxbam:BENEFICIAIRE");
    // The Nir block is written only when Numero_individuel exists; once it does, Cle_individuel
    // becomes required as well.
    if (input::has(root, "Beneficiaire", "Numero_individuel")) {
        pugi::xml_node nir = beneficiaire.append_child("ctxbam:Nir");
        appendText(nir, "ctxbam:Num", input::requiredString(root, "Beneficiaire", "Numero_individuel"));
        appendText(nir, "ctxbam:Cle", input::requiredString(root, "Beneficiaire", "Cle_individuel"));
        // Only the Full form carries the certification date; the other person-bearing forms leave
        // it out even when the input has it.
        if (withCertificateDate)
            appendOptional(nir, "ctxbam:DateCertification",
                           input::optionalString(root, "Beneficiaire", "Date_individuel"));
    }
    // DateNai and Rang come after any Nir block and are required in every form that writes
    // persons.
    appendText(beneficiaire, "ctxbam:DateNai", input::requiredString(root, "Beneficiaire", "Date_naissance"));
    appendText(beneficiaire, "ctxbam:Rang", input::requiredString(root, "Beneficiaire", "Rang"));
}

} // namespace

void appendContexteBAM(pugi::xml_node header, ContextForm form, const ConstJsonRef& root, const std::string& timestamp)
{
    // None returns before logging or touching the header, so the header starts directly with the
    // addressing blocks.
    if (form == ContextForm::None)
        return;
    logger::info("## Contexte BAM");
    pugi::xml_node contexte = header.append_child("ctxbam:ContexteBAM");
    setAttribute(contexte, "Version", "01_02");
    logger::debug("Version: {}", contexte.attribute("Version").value());
    pugi::xml_node couverture = appendSharedChildren(contexte, root, timestamp);
    // CoverageOnly stops after COUVERTURE; Full adds the persons with the certification date; any
    // other form except None adds the persons without it.
    if (form != ContextForm::CoverageOnly)
        appendPersons(couverture, root, form == ContextForm::Full);
}

void appendContexteLPS(pugi::xml_node header, const ConstJsonRef& root, const std::string& timestamp)
{
    logger::info("## Contexte LPS");
    pugi::xml_node contexte = header.append_child("ctxlps:ContexteLPS");
    setAttribute(contexte, "Version", "01_00");
    appendText(contexte, "ctxlps:Id", makeUuidText());
    // Both contexts carry the same time stamp passed in by the caller, not a new reading of the
    // clock.
    appendText(contexte, "ctxlps:Temps", timestamp);
    appendText(contexte, "ctxlps:Emetteur", input::requiredString(root, "Extras", "Emetteur"));
    pugi::xml_node lps = contexte.append_child("ctxlps:LPS");
    pugi::xml_node idam = appendText(lps, "ctxlps:IDAM", input::requiredString(root, "LPS", "IDAM"));
    // The IDAM element always carries R="4", whatever the input.
    setAttribute(idam, "R", "4");
    appendText(lps, "ctxlps:Version", input::requiredString(root, "LPS", "Version"));
    appendText(lps, "ctxlps:Instance", input::requiredString(root, "LPS", "Instance"));
    appendText(lps, "ctxlps:Nom", input::requiredString(root, "LPS", "Nom"));
}

} // namespace teleservice

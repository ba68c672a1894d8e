/*
 * Writes the beneficiary's family-name element and, when needed, its usage-name element. Both come
 * from the two optional name texts, and missing both names stops the build.
 */
#include "teleservice/family_names.h"

#include "core/plugin_exception.h"
#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

void appendFamilyNames(pugi::xml_node parent, const char* familyElement, const char* usageElement,
                       const utils::json::ConstJsonRef& beneficiaire)
{
    const auto birthName = input::optionalString(beneficiaire, "Nom_naissance");
    const auto usualName = input::optionalString(beneficiaire, "Nom");
    if (!birthName && !usualName)
        throw PluginException("Nom du bénéficiaire absent : renseignez \"Beneficiaire/Nom\" ou "
                              "\"Beneficiaire/Nom_naissance\".",
                              -1);
    // The birth name wins when both exist: with Nom_naissance "X" and Nom "Y", "X" is the family
    // name.
    appendText(parent, familyElement, birthName ? *birthName : *usualName);
    // When both names exist and differ, "Y" follows as the usage name; equal names give no usage
    // element.
    if (birthName && usualName && *birthName != *usualName)
        appendText(parent, usageElement, *usualName);
}

} // namespace teleservice

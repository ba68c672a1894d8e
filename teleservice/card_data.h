#pragma once
// The pieces of the card system's data schemas (Vitale and CPS data) that the DMT and HRI bodies write
// alike, the Vitale ones under the body's own prefix ("vit:", "vitale:"). Most values are attributes.

#include "utils/json/json.h"

#include <pugixml.hpp>

#include <initializer_list>
#include <string>

namespace teleservice {

// An attribute whose value is the input's "object" / "key" in its text form; an optional one is left out
// when the key is absent, a required one fails with the wrappers' missing-value exception.
enum InputRule { Optional, Required };

struct InputAttribute {
    const char* name;
    const char* object;
    const char* key;
    InputRule rule;
};

// Sets the attributes in the order given, reading each in turn.
void setInputAttributes(pugi::xml_node element, const utils::json::ConstJsonRef& root,
                        std::initializer_list<InputAttribute> attributes);

// "<prefix>donneesVitale" with "niveau" = "01.00".
pugi::xml_node appendDonneesVitale(pugi::xml_node request, const std::string& prefix);
// "<prefix>contratAMO": the insured person's number and key, then the fund, scheme and centre codes.
void appendContratAmo(pugi::xml_node donnees, const std::string& prefix, const utils::json::ConstJsonRef& root);
// "<prefix>identite": "<prefix>NIRcertifie" with `nirAttributes` and the patient's own number as its text,
// only when the input has "Beneficiaire" / "Numero_individuel"; "<prefix>nomDetaille" with `nameAttributes`;
// "<prefix>dateNaissance" with the birth rank as "rang" and the birth date as its text.
void appendIdentite(pugi::xml_node beneficiaire, const std::string& prefix, const utils::json::ConstJsonRef& root,
                    std::initializer_list<InputAttribute> nirAttributes,
                    std::initializer_list<InputAttribute> nameAttributes);
// "cps:donneesCPS" ("niveau" = "01.00") holding "cps:porteur" with the doctor's names; answers the porteur.
pugi::xml_node appendPorteurCps(pugi::xml_node request, const utils::json::ConstJsonRef& root);

} // namespace teleservice

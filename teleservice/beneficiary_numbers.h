#pragma once
// The patient's numbers as the insurer's beneficiary schema (urn:siram:beneficiaire) writes them, in the
// ALD and IMT bodies under their own prefix.

#include "utils/json/json.h"

#include <pugixml.hpp>

#include <string>

namespace teleservice {

// "Nir" with the patient's own number and key, only when the input has "Beneficiaire" /
// "Numero_individuel", then "NirOD" with the insured person's ("Assure" / "NSS" and "Cle"); each holds
// "Num" and "Cle". `qualified` adds the attribute "R" = "NIR" and "NIROD".
void appendBeneficiaryNumbers(pugi::xml_node beneficiaire, const std::string& prefix,
                              const utils::json::ConstJsonRef& root, bool qualified);

} // namespace teleservice

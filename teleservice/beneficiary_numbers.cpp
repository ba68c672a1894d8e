/*
 * Writes the patient's numbers for the ALD and IMT bodies. appendBeneficiaryNumbers decides which
 * numbers apply, and appendNumber writes each one as an element holding "Num" and "Cle". Both
 * children are required values, read from the object and keys named in a NumberSource.
 */
#include "teleservice/beneficiary_numbers.h"

#include "teleservice/input.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

namespace {

// Where one number and its key are found: the input object and the two keys inside it.
struct NumberSource {
    const char* object;
    const char* number;
    const char* key;
};

void appendNumber(pugi::xml_node parent, const std::string& prefix, const char* name, const char* qualifier,
                  const utils::json::ConstJsonRef& root, const NumberSource& source)
{
    pugi::xml_node node = parent.append_child((prefix + name).c_str());
    // A null qualifier is the unqualified form, which has no "R" attribute.
    if (qualifier)
        setAttribute(node, "R", qualifier);
    appendText(node, (prefix + "Num").c_str(), input::requiredText(root, source.object, source.number));
    appendText(node, (prefix + "Cle").c_str(), input::requiredText(root, source.object, source.key));
}

} // namespace

void appendBeneficiaryNumbers(pugi::xml_node beneficiaire, const std::string& prefix,
                              const utils::json::ConstJsonRef& root, bool qualified)
{
    // The patient's own number is optional, but NirOD is always written, so a missing Assure/NSS
    // or Assure/Cle fails the body.
    if (input::has(root, "Beneficiaire", "Numero_individuel"))
        appendNumber(beneficiaire, prefix, "Nir", qualified ? "NIR" : nullptr, root,
                     {"Beneficiaire", "Numero_individuel", "Cle_individuel"});
    appendNumber(beneficiaire, prefix, "NirOD", qualified ? "NIROD" : nullptr, root, {"Assure", "NSS", "Cle"});
}

} // namespace teleservice

/*
 * Checks a name against each function of the list, built from the same macro that fills the
 * function table.
 */
#include "sim/pkcs11_fault/function_table.h"

#include <algorithm>
#include <array>

namespace pkcs11_fault {

bool isCryptokiFunction(std::string_view name)
{
#define PKCS11_FAULT_NAME(fn) std::string_view(#fn),
    static constexpr std::array names {PKCS11_FAULT_FUNCTIONS(PKCS11_FAULT_NAME, PKCS11_FAULT_NAME)};
#undef PKCS11_FAULT_NAME
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace pkcs11_fault

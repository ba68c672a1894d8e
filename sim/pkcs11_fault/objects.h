#pragma once
// Attribute rules of the scenario's objects: template matching for searches, C_GetAttributeValue's length
// conventions, and the trace text of a template.

#include "sim/common/trace.h"
#include "sim/pkcs11_fault/scenario.h"

namespace pkcs11_fault {

// CKR_OK, or why the template cannot be a search template (wrong value sizes, null values).
p11::CK_RV checkTemplate(const p11::CK_ATTRIBUTE* attributes, p11::CK_ULONG count);

// Whether the object has every attribute of the template with the same bytes.
bool matchesTemplate(const ObjectConfig& object, const p11::CK_ATTRIBUTE* attributes, p11::CK_ULONG count);

// Fills a C_GetAttributeValue template: lengths on a null value, CK_UNAVAILABLE_INFORMATION and
// CKR_BUFFER_TOO_SMALL when a buffer is short, CKR_ATTRIBUTE_SENSITIVE for a key's value.
p11::CK_RV readAttributes(const ObjectConfig& object, p11::CK_ATTRIBUTE* attributes, p11::CK_ULONG count);

// Adds the template to a trace line: class=1 private=1 token=1 label="..." (other types by number).
void traceTemplate(sim::TraceLine& line, const p11::CK_ATTRIBUTE* attributes, p11::CK_ULONG count);

} // namespace pkcs11_fault

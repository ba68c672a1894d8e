#pragma once
// The insurer's HRI answer (ConsulterHistoriqueResponse) as the JSON text the host gets: the general
// information, then the medico-administrative contexts by nature of care. The reply is read once, strictly
// (hri/steps.h says what of it is read); what the conversion holds grows with what the JSON holds, never
// with the count of elements or their depth.

#include <string>

namespace hri {

// Works in the reply's own bytes, which it leaves changed (the reply is not needed afterwards). Throws
// xml::NotWellFormed for a reply that is not a well-formed XML document in UTF-8; std::runtime_error
// "CODE - REASON" for a SOAP fault; and "Paramètre XML : Valeur PATH manquante ou non trouve." for a
// required element missing, a reply without any element included.
std::string answerJson(std::string& reply);

} // namespace hri

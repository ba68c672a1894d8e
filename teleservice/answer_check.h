#pragma once
// The insurer's answer before anything of it reaches the host: only a well-formed XML document in UTF-8
// is one. A lenient reading would pass on a changed text (bytes that are no UTF-8 replaced, a text cut at a
// reference to a character XML forbids) as if it were the answer.

#include "core/plugin_exception.h"
#include "xml/reader.h"

#include <string_view>

namespace teleservice {

// Throws answerRefusal's PluginException when the answer is not one.
void checkAnswer(std::string_view reply);

// PluginException (code -1) saying why and at which byte (from 0) the answer is refused:
// "La réponse du web service n'est pas de l'UTF-8 valide (0xE9 à l'octet 6) : elle est refusée.",
// "... n'est pas un document XML complet (élément « a » non fermé, à l'octet N) ...",
// "... n'est pas un document XML bien formé (REASON, à l'octet N) ...",
// "... n'est pas un document XML (aucun élément) ...".
PluginException answerRefusal(const xml::NotWellFormed& fault);

} // namespace teleservice

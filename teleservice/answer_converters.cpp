#include "teleservice/answer_converters.h"

#include "core/host.h"
#include "core/plugin_exception.h"
#include "teleservice/hri_converter.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <utility>

namespace teleservice {

std::string answerAsReceived(std::string& reply) { return std::move(reply); }

// A reply cut short still parses up to the cut, and would answer part of the patient's history as if it
// were all of it.
std::string answerHriAsJson(std::string& reply)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(reply.data(), reply.size());
    if (!parsed)
        throw PluginException(fmt::format("La réponse HRI n'est pas un document XML complet ({}, à l'octet {}) : "
                                          "elle est refusée.",
                                          parsed.description(), parsed.offset),
                              -1);
    return host::jsonText(HRIConverter().convert(document));
}

} // namespace teleservice

// Command 5: the request of a teleservice, posted to the insurer; the answer as received, or for HRI as
// JSON.

#include "core/host.h"
#include "core/plugin_exception.h"
#include "core/http_transport.h"
#include "log/logger.h"
#include "teleservice/commands.h"
#include "teleservice/hri_converter.h"
#include "teleservice/request.h"
#include "transport/dump_files.h"
#include "transport/http.h"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace {

constexpr std::string_view kConvertedService = "HRI";

// Only a whole document is converted: a reply cut short still parses up to the cut, and would answer
// part of the patient's history as if it were all of it.
Json::Value hriAnswer(const std::string& reply)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(reply.data(), reply.size());
    if (!parsed)
        throw PluginException(fmt::format("La réponse HRI n'est pas un document XML complet ({}, à l'octet {}) : "
                                          "elle est refusée.",
                                          parsed.description(), parsed.offset),
                              -1);
    return teleservice::HRIConverter().convert(document);
}

} // namespace

void LibKavo_ExecuteTeleservice(PaParams params)
{
    const teleservice::Request request = teleservice::buildRequest(host::readWholeJson(params, 1));
    logger::debug("SOAP à envoyer : {}", request.envelope);
    transport::prepareDumpFolder(request.type);

    core::SoapRequest soap;
    soap.envelope = request.envelope;
    const core::SoapAnswer answer = transport::http().postSoap(soap);
    // The body itself is in the log once already ("Retour corps").
    logger::debug("SOAP de retour : {} octets", answer.body.size());

    if (request.type == kConvertedService)
        host::answerJson(params, hriAnswer(answer.body));
    else
        host::answerText(params, answer.body);
}

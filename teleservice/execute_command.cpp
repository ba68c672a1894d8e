// Command 5: the request of a teleservice, posted to the insurer; the answer as received, or for HRI as
// JSON.

#include "core/host.h"
#include "core/http_transport.h"
#include "log/logger.h"
#include "teleservice/commands.h"
#include "teleservice/hri_converter.h"
#include "teleservice/request.h"
#include "transport/dump_files.h"
#include "transport/http.h"

#include <pugixml.hpp>

namespace {

constexpr std::string_view kConvertedService = "HRI";

// A reply that does not parse gives the converter an empty document, which it refuses.
Json::Value hriAnswer(const std::string& reply)
{
    pugi::xml_document document;
    document.load_buffer(reply.data(), reply.size());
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
    logger::debug("SOAP de retour : {}", answer.body);

    if (request.type == kConvertedService)
        host::answerJson(params, hriAnswer(answer.body));
    else
        host::answerText(params, answer.body);
}

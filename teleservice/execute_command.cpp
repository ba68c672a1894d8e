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

namespace {

constexpr std::string_view kConvertedService = "HRI";

} // namespace

void LibKavo_ExecuteTeleservice(PaParams params)
{
    const teleservice::Request request = teleservice::buildRequest(host::readWholeJson(params, 1));
    logger::debug("SOAP à envoyer : {}", request.envelope);
    transport::prepareDumpFolder(request.type);

    core::SoapRequest soap;
    soap.envelope = request.envelope;
    core::SoapAnswer answer = transport::http().postSoap(soap);
    // The body itself is in the log once already ("Retour corps").
    logger::debug("SOAP de retour : {} octets", answer.body.size());

    if (request.type == kConvertedService)
        host::answerText(params, teleservice::hriAnswerJson(answer.body));
    else
        host::answerText(params, answer.body);
}

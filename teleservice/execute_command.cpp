// Command 5: the request of a teleservice, posted to the insurer; the answer as the service's row
// converts it (as received, or for HRI as JSON).

#include "core/host.h"
#include "core/http_transport.h"
#include "log/logger.h"
#include "teleservice/commands.h"
#include "teleservice/request.h"
#include "transport/dump_files.h"
#include "transport/http.h"

void LibKavo_ExecuteTeleservice(PaParams params)
{
    teleservice::Request request = teleservice::buildRequest(host::readWholeJson(params, 1));
    logger::debug("SOAP à envoyer : {}", request.envelope);

    core::SoapRequest soap;
    soap.dumpFolder = transport::prepareDumpFolder(std::string(request.service->type));
    soap.envelope = std::move(request.envelope);
    core::SoapAnswer answer = transport::http().postSoap(soap);
    // The body itself is in the log once already ("Retour corps").
    logger::debug("SOAP de retour : {} octets", answer.body.size());
    host::answerText(params, request.service->convertAnswer(answer.body));
}

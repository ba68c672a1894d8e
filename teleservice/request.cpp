#include "teleservice/request.h"

#include "log/logger.h"
#include "teleservice/factory.h"

namespace teleservice {

Request buildRequest(const utils::json::JsonAbstract& input, const Collaborators& collaborators)
{
    Request request;
    request.type = readTeleserviceType(input);
    const auto service = createTeleservice(request.type, collaborators);
    service->setInput(input);
    logger::info("Construction du SOAP");
    request.envelope = service->buildEnvelope();
    return request;
}

} // namespace teleservice

/*
 * Reads the Kavo type, picks the matching service row, then builds that service's envelope from
 * the input.
 */
#include "teleservice/request.h"

#include "log/logger.h"
#include "teleservice/envelope.h"
#include "teleservice/selection.h"

namespace teleservice {

Request buildRequest(const utils::json::JsonAbstract& input, const Collaborators& collaborators)
{
    Request request;
    // The row lives in the constant service table, so this pointer stays valid after return.
    request.service = &selectTeleservice(readTeleserviceType(input));
    const Envelope envelope(*request.service, input, collaborators);
    logger::info("Construction du SOAP");
    request.envelope = envelope.build();
    return request;
}

} // namespace teleservice

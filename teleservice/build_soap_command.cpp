// Command 11: the request of a teleservice, answered instead of sent.

#include "core/host.h"
#include "teleservice/commands.h"
#include "teleservice/request.h"

void LibKavo_BuildSoap(PaParams params)
{
    host::answerText(params, teleservice::buildRequest(host::readWholeJson(params, 1)).envelope);
}

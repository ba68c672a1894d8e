// Command 31: reads a phone's Vitale application on a contactless PC/SC reader.

#include "contactless/commands.h"
#include "contactless/contactless.h"
#include "core/host.h"

void LibKavo_ReadContactless(PaParams params)
{
    const std::string reader = host::readTextUtf8(params, 1);
    const std::int32_t timeoutMs = host::readInteger(params, 2);
    host::answerJson(params, contactless::readContactless(contactless::PcscSystem::real(), reader, timeoutMs));
}

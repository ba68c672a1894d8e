/*
 * The host's two parameter commands. Setting stores text argument 2 under the name in argument 1,
 * then reads it back for the debug log. Getting answers the stored value.
 */
#include "log/logger.h"
#include "plugin/commands.h"
#include "plugin/host.h"
#include "plugin/parameters.h"

void LibKavo_SetParameter(PaParams params)
{
    const std::string name = host::readTextUtf8(params, 1);
    const std::string value = host::readTextUtf8(params, 2);
    logger::info("Set parameter : {} = {}", name, value);
    parameters::setParameter(name, value);
    const std::string stored = parameters::getParameter(name);
    logger::debug("Checking value : {} = {}", name, stored);
}

void LibKavo_GetParameter(PaParams params)
{
    host::answerText(params, parameters::getParameter(host::readTextUtf8(params, 1)));
}

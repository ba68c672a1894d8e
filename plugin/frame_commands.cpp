// The commands of the frame itself: 2 (none), 3 (close), 8 and 9 (parameters).

#include "plugin/frame_commands.h"
#include "core/host.h"
#include "core/parameters.h"
#include "log/logger.h"
#include "plugin/lifecycle.h"

void LibKavo_Unused(PaParams) {}

void LibKavo_Close(PaParams params)
{
    lifecycle::close();
    host::answerText(params, "{}");
}

void LibKavo_SetParameter(PaParams params)
{
    const std::string name = host::readTextUtf8(params, 1);
    const std::string value = host::readTextUtf8(params, 2);
    logger::info("Set parameter : {} = {}", name, parameters::shownValue(name, value));
    parameters::setParameter(name, value);
    const std::string stored = parameters::getParameter(name);
    logger::debug("Checking value : {} = {}", name, parameters::shownValue(name, stored));
}

void LibKavo_GetParameter(PaParams params)
{
    // The proxy's credentials go in only: a host reads them back as stars.
    const std::string name = host::readTextUtf8(params, 1);
    host::answerText(params, parameters::shownValue(name, parameters::getParameter(name)));
}

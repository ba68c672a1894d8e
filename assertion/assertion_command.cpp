// Command 10: the professional's signed assertion, with the host's own elements.

#include "assertion/cps_assertion.h"
#include "plugin/commands.h"
#include "plugin/host.h"

void LibKavo_AssertionCPS(PaParams params)
{
    host::answerText(params, assertion::signedOwnAssertion(host::readTextUtf8(params, 1)));
}

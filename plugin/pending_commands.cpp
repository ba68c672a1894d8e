// Commands whose services are not built yet: they leave the result untouched.

#include "plugin/frame_commands.h"

void LibKavo_ExecuteTeleservice(PaParams) {}

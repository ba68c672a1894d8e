// Commands whose services are not built yet: they leave the result untouched.

#include "plugin/frame_commands.h"

void LibKavo_ExecuteTeleservice(PaParams) {}
void LibKavo_SendSoap(PaParams) {}
void LibKavo_VersionInfo(PaParams) {}
void LibKavo_ListSerialPorts(PaParams) {}
void LibKavo_ReadSerialCode(PaParams) {}
void LibKavo_ReadContactless(PaParams) {}

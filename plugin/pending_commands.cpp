// Commands whose services are not built yet: they leave the result untouched.

#include "plugin/commands.h"

void LibKavo_SetCodeCPS(PaParams) {}
void LibKavo_Close(PaParams) {}
void LibKavo_MicaVersion(PaParams) {}
void LibKavo_ExecuteTeleservice(PaParams) {}
void LibKavo_CheckPinEntered(PaParams) {}
void LibKavo_CheckCryptoSession(PaParams) {}
void LibKavo_AssertionCPS(PaParams) {}
void LibKavo_BuildSoap(PaParams) {}
void LibKavo_ListReaders(PaParams) {}
void LibKavo_AssignReaders(PaParams) {}
void LibKavo_AssertionVitale(PaParams) {}
void LibKavo_SendSoap(PaParams) {}
void LibKavo_ReadersInUse(PaParams) {}
void LibKavo_ApiLecCreateSession(PaParams) {}
void LibKavo_ApiLecDestroySession(PaParams) {}
void LibKavo_ApiLecInsertCard(PaParams) {}
void LibKavo_ApiLecReleaseCard(PaParams) {}
void LibKavo_ApiLecControlCPS(PaParams) {}
void LibKavo_ApiLecReadVitale(PaParams) {}
void LibKavo_ApiLecReadVitaleIdent(PaParams) {}
void LibKavo_ApiLecDictionary(PaParams) {}
void LibKavo_VersionInfo(PaParams) {}
void LibKavo_CheckVitale(PaParams) {}
void LibKavo_SignCPS(PaParams) {}
void LibKavo_ListSerialPorts(PaParams) {}
void LibKavo_ReadSerialCode(PaParams) {}
void LibKavo_ReadContactless(PaParams) {}

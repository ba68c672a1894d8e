#pragma once
// The commands of the plug-in frame itself.

#include "core/pa_params.h"

void LibKavo_Unused(PaParams params);       // 2: no command, the host still needs a name
void LibKavo_Close(PaParams params);        // 3
void LibKavo_GetParameter(PaParams params); // 8
void LibKavo_SetParameter(PaParams params); // 9
void LibKavo_VersionInfo(PaParams params);  // 25

#pragma once
// The serial scanner commands.

#include "core/pa_params.h"

void LibKavo_ListSerialPorts(PaParams params); // 29
void LibKavo_ReadSerialCode(PaParams params);  // 30

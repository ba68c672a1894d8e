#pragma once
// The commands that reach MICA directly.

#include "core/pa_params.h"

void LibKavo_MicaVersion(PaParams params); // 4
void LibKavo_CheckVitale(PaParams params); // 26

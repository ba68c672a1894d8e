/*
 * Declares the teleservice entry points the host calls, each taking the host's parameter block.
 */
#pragma once
// The teleservice commands.

#include "core/pa_params.h"

void LibKavo_ExecuteTeleservice(PaParams params); // 5
void LibKavo_BuildSoap(PaParams params);          // 11
void LibKavo_SendSoap(PaParams params);           // 15

/*
 * Declares LibKavo_SendSoap, a command handler taking the host's parameters by value.
 */
#pragma once
#include "core/pa_params.h"

void LibKavo_SendSoap(PaParams params); // 15

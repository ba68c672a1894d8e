#pragma once
// The assertion commands: the professional's signed assertion, and the template's with the Vitale one.

#include "core/pa_params.h"

void LibKavo_AssertionCPS(PaParams params);    // 10
void LibKavo_AssertionVitale(PaParams params); // 14

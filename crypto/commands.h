#pragma once
// The CPS card's commands: the code, the card session, the reader library's CPS control, signing.

#include "core/pa_params.h"

void LibKavo_SetCodeCPS(PaParams params);         // 1
void LibKavo_CheckPinEntered(PaParams params);    // 6
void LibKavo_CheckCryptoSession(PaParams params); // 7
void LibKavo_ApiLecControlCPS(PaParams params);   // 21
void LibKavo_SignCPS(PaParams params);            // 27

#pragma once
// The contactless reading of a phone's Vitale application over PC/SC.

#include "core/pa_params.h"

void LibKavo_ReadContactless(PaParams params); // 31

#pragma once
// Marks the entry points a simulated library exports; everything else is built hidden. Which of them a
// library really exports is chosen at link time (sim/CMakeLists.txt).
#include "platform/export.h"

#define SIM_EXPORT KAVO_EXPORT_CANDIDATE

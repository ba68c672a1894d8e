#pragma once
// Marks the entry points a simulated library exports; everything else is built hidden.
#define SIM_EXPORT __attribute__((visibility("default")))

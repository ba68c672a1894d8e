#pragma once
#include "core/pa_params.h"

#include <cstdint>

// Runs start-up when needed, then the selector's work inside the exception frame.
void dispatch(std::int32_t selector, PaParams params);

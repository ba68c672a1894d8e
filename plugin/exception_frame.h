#pragma once
#include "core/pa_params.h"

#include <cstdint>
#include <functional>

// Runs one call's work; any failure is logged, forgets the stored CPS code and, for a command
// (selector above 0), is answered as the "err:" text.
void runInExceptionFrame(std::int32_t selector, const PaParams& params, const std::function<void()>& work);

#pragma once
// The command table: one row per selector from 1. The host exposes each command under its name with the
// declared parameters (manifest.json is written from these rows) and passes exactly those parameters.

#include "core/pa_params.h"

#include <cstdint>
#include <span>
#include <string_view>

using CommandHandler = void (*)(PaParams);

struct Command {
    std::int32_t selector;
    std::string_view name;
    CommandHandler handler;
    std::string_view parameters; // one letter per parameter: T a text, L a 32-bit integer
    bool answers;                // answers a text (else the result is left untouched)
    bool needsCpsCode;           // runs the stored CPS code's check first
};

std::span<const Command> commandTable();
// The row of a selector, or null for a selector that is no command.
const Command* findCommand(std::int32_t selector);

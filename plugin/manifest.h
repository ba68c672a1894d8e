#pragma once
// The bundle's manifest.json, through which the host finds the commands: one entry per selector from 1,
// in selector order, written from the command table.

#include "plugin/commands.h"

#include <string>

namespace manifest {

// The host's command syntax: "LibKavo_GetParameter(&T):T".
std::string syntax(const Command& command);
std::string text(std::span<const Command> commands);

} // namespace manifest

#pragma once
// The record as the host's JSON text, byte for byte the text the JSON library's default stream writer
// gives for the same values (members sorted, tabs), made at once in its room.

#include "hri/record.h"

#include <string>

namespace hri {

std::string jsonText(const Record& record, const std::string& reply);

} // namespace hri

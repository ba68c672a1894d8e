#pragma once
// A care line of an "AM", "TR", "LB", "OF" or "RD" context, read as the conversion reads it: a first
// reading common to every nature, then a second one by the nature's rule. A failure names the path of the
// element missing; the caller decides which failure ends the command (every line's first reading comes
// before any line's second one).

#include "hri/captures.h"
#include "hri/record.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace hri {

enum class LineRule : std::uint8_t {
    nature,    // "AM", "TR": the billed service's nature, the performer
    delivered, // "LB", "OF": what was delivered and how much
    performer, // "RD": the billed service's nature and professional attribute, when present
};

std::optional<LineRule> lineRuleOf(std::string_view nature);

// The path missing in each reading, none when it went through.
struct LineFailures {
    const char* first = nullptr;
    const char* second = nullptr;
};

// Reads the line numbered `index` (recorded in `line`, the slots of ChildSlot) and, when it went through
// and anything was written into it, appends its pieces.
LineFailures readLine(const Captures& line, LineRule rule, std::uint32_t index, std::deque<LinePiece>& out);

// The first "ns3:Cadre" of a child, as a coded value; its failure's path otherwise.
const char* readCadre(const Captures& child, Coded& cadre);

} // namespace hri

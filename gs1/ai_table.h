#pragma once
// The Application Identifiers the parser knows: two-digit codes only, in the order of the table.

#include <array>
#include <cstdint>
#include <string_view>

namespace gs1 {

inline constexpr std::int32_t kVariableLength = -1;

struct AiDefinition {
    std::string_view code; // two digits
    std::string_view name;
    std::int32_t fixedLength; // kVariableLength when a GS or the maximum length ends the value
    std::int32_t maxLength;
};

// clang-format off
inline constexpr std::array<AiDefinition, 15> kAiTable = {{
    {"00", "SSCC", 18, 18},
    {"01", "GTIN", 14, 14},
    {"02", "GTIN of contained trade items", 14, 14},
    {"10", "Batch / Lot number", kVariableLength, 20},
    {"21", "Serial number", kVariableLength, 20},
    {"22", "Consumer product variant", kVariableLength, 20},
    {"11", "Production date (YYMMDD)", 6, 6},
    {"12", "Due date (YYMMDD)", 6, 6},
    {"13", "Packaging date (YYMMDD)", 6, 6},
    {"15", "Best before date (YYMMDD)", 6, 6},
    {"16", "Sell by date (YYMMDD)", 6, 6},
    {"17", "Expiration date (YYMMDD)", 6, 6},
    {"20", "Variant number", 2, 2},
    {"30", "Variable count", kVariableLength, 8},
    {"37", "Number of units contained", kVariableLength, 8},
}};
// clang-format on

// The AIs whose value gets a "date_formatted" member; "12" and "13" do not.
inline constexpr std::array<std::string_view, 4> kFormattedDateAis = {"17", "11", "15", "16"};

} // namespace gs1

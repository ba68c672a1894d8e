#pragma once
// What the reader-library operations deliver: a value, or the library's codes when the call failed or
// warned. Codes are the library's unsigned 16-bit values.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace sc {

enum class CardKind { Cps = 0, Vitale = 1 };

// The call failed: its result and its error out-parameter.
struct ApiLecError {
    std::uint16_t return_code = 0;
    std::uint16_t error_code = 0;
};

// The call answered the warning code but delivered its data.
template <typename T>
struct ApiLecWarning {
    std::uint16_t return_code = 0;
    std::uint16_t error_code = 0;
    T value;
};

// A card inserted; the holder's name and civility only for a CPS card.
struct StatusCard {
    std::uint16_t etat_carte = 0;
    std::optional<std::string> nom_patronyme; // trailing blanks removed
    std::optional<std::string> code_civilite;
};

// A successful CPS check. The digits are -1 when the library gave no digit.
struct ControlCPS {
    std::string date_fin_validite; // YYYYMMDD
    std::string ident_app;
    std::int32_t type_carte = -1;
    std::int32_t present_pin_code = -1;
    bool is_real = true; // false for a test card
};

// A failed CPS check, with the presented-code counter the library reported (-1 when none).
struct ErrControlCPS {
    std::uint16_t return_code = 0;
    std::uint16_t error_code = 0;
    std::int32_t present_pin_code = -1;
};

template <typename T>
using Outcome = std::variant<T, ApiLecError>;

// Bytes read from a Vitale card.
using ReadOutcome = std::variant<std::string, ApiLecWarning<std::string>, ApiLecError>;

} // namespace sc

#pragma once
// MICA codes the plug-in knows, with the texts it shows for them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mica {

// MICA's internal error.
inline constexpr std::uint16_t kInternalError = 40974; // 0xA00E

// The text of a code of MICA's initialisation; empty for a code the plug-in does not know.
std::string_view startupCodeText(std::uint16_t code);

// The text of a code that fails the version reading; none for the other codes.
std::optional<std::string_view> versionCodeText(std::uint16_t code);

inline constexpr std::string_view kStartupInternalErrorText =
    "Une erreur interne à MICA s'est produite lors de l'initialisation du composant MICA : ";
inline constexpr std::string_view kClosingInternalErrorText =
    "Une erreur interne à MICA s'est produite lors de la fermeture du composant MICA : ";

} // namespace mica

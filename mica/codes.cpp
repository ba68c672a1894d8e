/*
 * Maps MICA codes to the French texts shown for them, in one table for initialisation codes and
 * one for version-reading codes. Both lookups scan a small constant array, and the first matching
 * entry wins. startupCodeText turns an unknown code into the empty text, so the startup error log
 * can always append it. versionCodeText answers none instead, so any code outside its table, 0
 * included, is treated by its caller as success.
 */
#include "mica/codes.h"

#include <array>
#include <utility>

namespace mica {

namespace {

using CodeText = std::pair<std::uint16_t, std::string_view>;

// 40974 appears in both tables with different wording; each lookup reads only its own table.
constexpr std::array<CodeText, 8> kStartupCodes = {{
    {40974, "Une erreur interne à eu lieu lors de l'initialisation du composant MICA : "},
    {40979, "Le composant MICA n'a pas été correctement chargé. Il se pourrait que la mauvaise version du composant "
            "ait été chargée."},
    {40981, "Erreur lors de l'initialisation de log4C lors de l'initialisation du composant MICA : "},
    {41248, "Paramètre - Répetition exclusive OI - incorrect lors de l'initialisation du composant MICA : "},
    {41249, "Paramètre - Tempo exclusivite OT - incorrect lors de l'initialisation du composant MICA : "},
    {41250, "Paramètre non autorisé lors de l'initialisation du composant MICA : "},
    {41483, "L'erreur - Le retpertoire de travail du fichier ADM est non exploitable - à eu lieu lors de "
            "l'initialisation du composant MICA : "},
    {41484, "L'erreur - Impossible de créer ou d'ouvrir le fichier 159.adm (Warning) - à eu lieu lors de "
            "l'initialisation du composant MICA : "},
}};

constexpr std::array<CodeText, 3> kVersionCodes = {{
    {40974, "Une erreur interne MICA à eu lieu lors de la lecture de version du composant MICA :"},
    {40982, "L'erreur - Le paramètre de retour de la version n'est pas de la forme XX.YY.ZZ - à eu lieu lors de la "
            "lecture de version du composant MICA :"},
    {41251, "L'erreur - Paramètre version - à eu lieu lors de la lecture de version du composant MICA :"},
}};

template <std::size_t N>
std::optional<std::string_view> find(const std::array<CodeText, N>& table, std::uint16_t code)
{
    // A linear scan of a few entries; with a repeated code, the first entry wins.
    for (const auto& [known, text] : table) {
        if (known == code)
            return text;
    }
    return std::nullopt;
}

} // namespace

std::string_view startupCodeText(std::uint16_t code) { return find(kStartupCodes, code).value_or(""); }

// Only the three codes listed fail: kNotAvailable (65535) finds no text here, so the version
// command answers with the version buffer as it stands.
std::optional<std::string_view> versionCodeText(std::uint16_t code) { return find(kVersionCodes, code); }

} // namespace mica

/*
 * Keeps the four-character CPS code in a fixed array with its entry time from the injected clock,
 * a verified flag and the entry last used for the session. store checks text before keep copies
 * it; forget and the destructor wipe the digits. digits() answers empty while any byte is zero, as
 * in the initial array. requireValid and requireFresh turn this state into the two kinds of
 * failure callers throw.
 */
#include "crypto/cps_code.h"

#include "crypto/exception.h"
#include "log/logger.h"
#include "utils/secret.h"

#include <algorithm>
#include <regex>

namespace crypto {

namespace {

bool fourDigits(std::string_view text)
{
    // Built once; regex_match needs the whole text to be four digits.
    static const std::regex digits("\\d{4}", std::regex::ECMAScript);
    return std::regex_match(text.begin(), text.end(), digits);
}

} // namespace

CpsCode::CpsCode(Clock clock) : clock_(std::move(clock)) {}

CpsCode::~CpsCode() { wipe(); }

void CpsCode::store(std::string_view text)
{
    if (text.empty()) {
        logger::warn("Réinitialisation du code CPS par assignation. Préférez la méthode de réinit. prévue à cette "
                     "effet.");
        forget();
        return;
    }
    // Length is checked first: "12a" gets the count message, "12a4" the digits one.
    if (text.size() != digits_.size())
        throw Exception("Code CPS non valide : nombre de caractère incorrecte.", -1);
    if (!fourDigits(text))
        throw Exception("Code CPS non valide : code valide avec des chiffres uniquement.", -1);
    keep(text);
}

void CpsCode::requireValid() const
{
    if (!valid())
        throw guardFailure();
}

PluginException CpsCode::guardFailure() const
{
    if (!present())
        return PluginException("Le code CPS n'a pas été enregistré.", kGuardCode);
    return PluginException("Le code CPS n'est pas entré ou a expiré.", kGuardCode);
}

void CpsCode::requireFresh() const
{
    if (digits().empty())
        throw Exception("Code CPS non valide : nombre de chiffre invalide.", -1);
    if (now() - enteredAt_ > kLifetimeTicks)
        throw Exception("Code CPS non valide : code expiré.", -1);
}

void CpsCode::keep(std::string_view fourCharacters)
{
    wipe();
    // At most four characters are copied.
    std::copy_n(fourCharacters.begin(), std::min(fourCharacters.size(), digits_.size()), digits_.begin());
    stored_ = true;
    enteredAt_ = now();
    verified_ = false;
}

void CpsCode::forget()
{
    wipe();
    // A zero entry time makes valid() false while stored_ stays true, so guardFailure says expired
    // or not entered rather than never stored.
    enteredAt_ = 0;
    verified_ = false;
}

bool CpsCode::expired() const { return now() - enteredAt_ > kLifetimeTicks; }

std::string_view CpsCode::digits() const
{
    if (std::any_of(digits_.begin(), digits_.end(), [](char c) { return c == 0; }))
        return {};
    return {digits_.data(), digits_.size()};
}

void CpsCode::wipe() { utils::wipe(digits_.data(), digits_.size()); }

} // namespace crypto

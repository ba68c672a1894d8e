/*
 * Turns a certificate's validity dates into a status and a French sentence, measured against a
 * given time. daysUntil supplies the days_left detail and the warning threshold, while OpenSSL's
 * own time comparison decides "not yet valid" and "expired".
 */
#include "tools/doctor/days.h"

#include <fmt/format.h>

namespace doctor {

long daysUntil(const ASN1_TIME* when, std::time_t now)
{
    // ASN1_TIME_set with a null target allocates a new time, which is freed below whether or not
    // the difference could be computed.
    ASN1_TIME* from = ASN1_TIME_set(nullptr, now);
    int days = 0;
    int seconds = 0;
    // A failed allocation or difference counts as 0 days. For a time 1.5 days past, the diff gives
    // days -1 and seconds -43200, and the function returns -2.
    const bool known = from && ASN1_TIME_diff(&days, &seconds, from, when) == 1;
    ASN1_TIME_free(from);
    if (!known)
        return 0;
    // Both parts have the time's sign: a past time part of a day ago counts as a whole day further back.
    return seconds < 0 ? days - 1 : days;
}

CheckResult validityResult(const sslpp::Certificate& certificate, std::chrono::system_clock::time_point now,
                           Json::Value details, const Wording& wording)
{
    // Not const, because X509_cmp_time takes a pointer to the time.
    std::time_t at = std::chrono::system_clock::to_time_t(now);
    const long left = daysUntil(X509_get0_notAfter(certificate.get()), at);
    details["days_left"] = static_cast<Json::Int64>(left);
    const std::string until = certificate.notAfter().text();
    // X509_cmp_time is positive when the certificate time is after `at`, so a not-before date in
    // the future fails first. An end date at or before `at` counts as expired.
    if (X509_cmp_time(X509_get0_notBefore(certificate.get()), &at) > 0)
        return result(Status::fail,
                      fmt::format("{} n'est pas encore valide (à partir du {}) : vérifiez la date et l'heure du poste.",
                                  wording.subject, certificate.notBefore().text()),
                      details);
    if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &at) <= 0)
        return result(Status::fail, fmt::format("{} a expiré le {} : {}.", wording.subject, until, wording.action),
                      details);
    // Days are floored, so 29.9 days left counts as 29 and warns, while exactly 30 is ok.
    if (left < kWarningDays)
        return result(
            Status::warn,
            fmt::format("{} expire dans {} jours (le {}) : {}.", wording.subject, left, until, wording.action),
            details);
    return result(Status::ok, fmt::format("{} est valide jusqu'au {} ({} jours).", wording.subject, until, left),
                  details);
}

} // namespace doctor

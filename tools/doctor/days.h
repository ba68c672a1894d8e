#pragma once
// A certificate's dates against the workstation's clock, the way every check words them.

#include "sslpp/src/x509_certificate.h"
#include "tools/doctor/check.h"

#include <chrono>
#include <ctime>
#include <string>

namespace doctor {

// Below this many days left, a certificate is reported before it expires.
inline constexpr long kWarningDays = 30;

// Whole days from `now` until `when`, negative when past.
long daysUntil(const ASN1_TIME* when, std::time_t now);

struct Wording {
    std::string subject; // "Le certificat de signature de la carte CPS"
    std::string action;  // what to do when it expires soon or expired
};

// fail when not yet valid or expired, warn under kWarningDays days left, ok otherwise; the days left in
// the details.
CheckResult validityResult(const sslpp::Certificate& certificate, std::chrono::system_clock::time_point now,
                           Json::Value details, const Wording& wording);

} // namespace doctor

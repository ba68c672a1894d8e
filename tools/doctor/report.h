#pragma once
// The report, readable or as JSON for a support ticket, and the exit status it gives.

#include "tools/doctor/check.h"

#include <string>
#include <vector>

namespace doctor {

// The worst status of the checks; ok when there are none.
Status worstStatus(const std::vector<CheckResult>& results);

// 0 when all are ok, 1 when something warns, 2 when something fails.
int exitStatus(const std::vector<CheckResult>& results);

// "[ok  ] name  message" followed by the details, one "key: value" line each.
std::string textLine(const CheckResult& result);
// "Résumé : 12 ok, 1 avertissement(s), 1 échec(s) -> fail".
std::string summaryLine(const std::vector<CheckResult>& results);

// {"status": worst, "checks": [{"name", "status", "message", "details"}]}
Json::Value jsonReport(const std::vector<CheckResult>& results);

} // namespace doctor

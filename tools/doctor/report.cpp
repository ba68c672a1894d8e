/*
 * Turns check results into the doctor's outputs: a worst status that is also the exit code, one
 * text block per check with its details indented under it, a summary line, and a JSON report.
 * Every overall status comes from worstStatus, which relies on Status values being ordered from ok
 * to fail.
 */
#include "tools/doctor/report.h"

#include <fmt/format.h>
#include <json/writer.h>

#include <algorithm>

namespace doctor {

namespace {

// Flattens a detail value onto one line. Texts stay as they are, an empty array becomes "(aucun)",
// and arrays are joined by "; ". Objects become name=value pairs joined by ", " in member-name
// order, and anything else becomes compact JSON. For example, {"a":["x","y"],"n":3} gives "a=x; y,
// n=3".
std::string detailText(const Json::Value& value)
{
    if (value.isString())
        return value.asString();
    if (value.isArray()) {
        if (value.empty())
            return "(aucun)";
        std::string text;
        for (const auto& item : value)
            text += (text.empty() ? "" : "; ") + detailText(item);
        return text;
    }
    if (value.isObject()) {
        std::string text;
        for (const auto& name : value.getMemberNames())
            text += (text.empty() ? "" : ", ") + name + "=" + detailText(value[name]);
        return text;
    }
    // Empty indentation keeps numbers, booleans and null on one line.
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

} // namespace

Status worstStatus(const std::vector<CheckResult>& results)
{
    Status worst = Status::ok;
    for (const auto& result : results)
        worst = std::max(worst, result.status);
    return worst;
}

int exitStatus(const std::vector<CheckResult>& results) { return static_cast<int>(worstStatus(results)); }

std::string textLine(const CheckResult& result)
{
    std::string text = fmt::format("[{:<4}] {:<14} {}\n", statusName(result.status), result.name, result.message);
    // The 22 blank columns are the bracketed status, the space after it, the 14-wide name and its
    // space (1+4+2+14+1), so each detail lines up under the message.
    for (const auto& name : result.details.getMemberNames())
        text += fmt::format("{:22}{}: {}\n", "", name, detailText(result.details[name]));
    return text;
}

std::string summaryLine(const std::vector<CheckResult>& results)
{
    const auto count = [&](Status status) {
        return std::count_if(results.begin(), results.end(), [&](const auto& r) { return r.status == status; });
    };
    return fmt::format("Résumé : {} ok, {} avertissement(s), {} échec(s) -> {}\n", count(Status::ok),
                       count(Status::warn), count(Status::fail), statusName(worstStatus(results)));
}

Json::Value jsonReport(const std::vector<CheckResult>& results)
{
    Json::Value report;
    report["status"] = statusName(worstStatus(results));
    Json::Value checks(Json::arrayValue);
    for (const auto& result : results) {
        Json::Value check;
        check["name"] = result.name;
        check["status"] = statusName(result.status);
        check["message"] = result.message;
        check["details"] = result.details;
        checks.append(check);
    }
    report["checks"] = checks;
    return report;
}

} // namespace doctor

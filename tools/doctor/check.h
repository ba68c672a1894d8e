#pragma once
// One check's answer: a status, one French sentence saying what was found and what to do, and the
// details a support ticket needs.

#include <json/value.h>

#include <string>

namespace doctor {

// Ordered from best to worst.
enum class Status { ok = 0, warn = 1, fail = 2 };

const char* statusName(Status status);

struct CheckResult {
    std::string name;
    Status status = Status::ok;
    std::string message;
    Json::Value details{Json::objectValue};
};

inline CheckResult result(Status status, std::string message, Json::Value details = Json::Value(Json::objectValue))
{
    return {{}, status, std::move(message), std::move(details)};
}

} // namespace doctor

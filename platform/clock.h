#pragma once
#include <ctime>

namespace platform {

// Calendar fields of a time in the local zone.
std::tm localCalendar(std::time_t t);

} // namespace platform

/*
 * localtime_r fills a struct of the caller's own rather than shared static storage.
 */
#include "platform/clock.h"

namespace platform {

std::tm localCalendar(std::time_t t)
{
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

} // namespace platform

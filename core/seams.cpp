/*
 * The default seams use the real clock, random identifiers and the process environment. The free
 * functions call through the process holder's seams, so a test that replaces one changes every
 * later call.
 */
#include "core/seams.h"

#include "core/process.h"
#include "platform/environment.h"
#include "platform/uuid.h"

namespace core {

Seams::Seams()
    : clock([] { return std::chrono::system_clock::now(); }), uuid(platform::randomUuid),
      environment(platform::environmentVariable)
{
}

std::chrono::system_clock::time_point now() { return process().seams.clock(); }

std::string newUuid() { return process().seams.uuid(); }

std::optional<std::string> environmentVariable(const std::string& name) { return process().seams.environment(name); }

} // namespace core

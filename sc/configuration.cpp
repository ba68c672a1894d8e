/*
 * Supplies the reader library's per-call settings. The configuration folder is cached in the
 * shared reader state after its first computation. The time-out is read from the parameters on
 * each call.
 */
#include "sc/configuration.h"

#include "core/parameters.h"
#include "core/paths.h"
#include "sc/reader_queries.h"
#include "sc/state.h"

namespace sc {

const std::string& configurationDirectory()
{
    auto& directory = readerState().configurationDirectory;
    if (!directory)
        directory = configurationDirectoryOf(paths::resourcesFolder());
    return *directory;
}

std::int32_t readerTimeout() { return parameters::integerParameter("apilec_Timeout", 10); }

} // namespace sc

#include "sc/configuration.h"

#include "core/parameters.h"
#include "core/paths.h"
#include "platform/code_page.h"
#include "sc/state.h"

namespace sc {

const std::string& configurationDirectory()
{
    auto& directory = readerState().configurationDirectory;
    if (!directory)
        directory = platform::folderArgument(paths::resourcesFolder() / "api_lec");
    return *directory;
}

std::int32_t readerTimeout() { return parameters::integerParameter("apilec_Timeout", 10); }

} // namespace sc

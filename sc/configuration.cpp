#include "sc/configuration.h"

#include "platform/code_page.h"
#include "plugin/parameters.h"
#include "plugin/paths.h"

namespace sc {

const std::string& configurationDirectory()
{
    static const std::string directory = platform::folderArgument(paths::resourcesFolder() / "api_lec");
    return directory;
}

std::int32_t readerTimeout() { return parameters::integerParameter("apilec_Timeout", 10); }

} // namespace sc

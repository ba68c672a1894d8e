/*
 * Builds a Context whose paths all derive from the bundle folder: the platform's binary folder and
 * Resources, both under Contents.
 */
#include "tools/doctor/context.h"

#include "crypto/session.h"
#include "platform/library_names.h"

namespace doctor {

Context Context::forBundle(const std::filesystem::path& bundle, std::string url)
{
    Context context;
    context.bundle = bundle;
    context.pluginFolder = bundle / "Contents" / platform::bundleBinaryFolder();
    context.resources = bundle / "Contents" / "Resources";
    context.url = std::move(url);
    return context;
}

} // namespace doctor

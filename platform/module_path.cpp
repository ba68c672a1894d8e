#include "platform/module_path.h"

#include "platform/module_system.h"

namespace platform {

// The module does not move while it is loaded: asked of the system once.
std::filesystem::path modulePath()
{
    static const std::filesystem::path path = os::findModulePath();
    return path;
}

std::filesystem::path executablePath() { return os::findExecutablePath(); }

} // namespace platform

/*
 * Finds the file of the module holding this code through dladdr, and the running executable
 * through /proc.
 */
#include "platform/module_path.h"

#include <dlfcn.h>

#include <system_error>

namespace platform {

namespace {
std::filesystem::path findModulePath()
{
    Dl_info info{};
    // The address of a function here names the module it was loaded from.
    if (dladdr(reinterpret_cast<void*>(&findModulePath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    auto full = std::filesystem::absolute(info.dli_fname, error);
    // When the name cannot be made absolute, it is kept as dladdr gave it.
    return error ? std::filesystem::path(info.dli_fname) : full;
}
} // namespace

std::filesystem::path modulePath()
{
    // Computed once, on the first call.
    static const std::filesystem::path path = findModulePath();
    return path;
}

} // namespace platform

namespace platform {

std::filesystem::path executablePath()
{
    std::error_code error;
    // An empty path when the link cannot be read.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace platform

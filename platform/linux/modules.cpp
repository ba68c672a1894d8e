// dlopen and its family, dladdr and /proc.

#include "platform/module_system.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace platform::os {

namespace {

// dlerror gives null when nothing failed since its last call, hence the empty fallback.
std::string dlerrorText()
{
    const char* text = dlerror();
    return text ? text : "";
}

} // namespace

void* openLibrary(const std::filesystem::path& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here and not at first call;
    // RTLD_LOCAL keeps the library's symbols from serving later loads.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = dlerrorText();
    return handle;
}

void* findLoadedLibrary(const std::string& fileName, std::string& error)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, raising its
    // reference count, which closeLibrary later balances.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        error = dlerrorText();
    return handle;
}

void* librarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

std::filesystem::path libraryFileName(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return std::filesystem::path(map->l_name);
}

void closeLibrary(void* handle) { dlclose(handle); }

std::filesystem::path findModulePath()
{
    Dl_info info{};
    // This function's own address lies inside the module that holds it, so dladdr names the
    // plug-in's file, made absolute when possible.
    if (dladdr(reinterpret_cast<void*>(&findModulePath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    auto full = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::filesystem::path(info.dli_fname) : full;
}

std::filesystem::path findExecutablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace platform::os

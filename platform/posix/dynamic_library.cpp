/*
 * Wraps dlopen, dlsym, dlinfo and dlclose in a move-only DynamicLibrary that owns one handle and
 * closes it when destroyed or replaced. A failed open or findLoaded keeps dlerror's text, per
 * thread, for lastError.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

namespace platform {

namespace {
// Per thread, so each thread sees its own last failure; a later success does not clear it.
thread_local std::string lastLoadError;

void noteError()
{
    // dlerror gives null when no error is pending, which leaves an empty text.
    const char* text = dlerror();
    lastLoadError = text ? text : "";
}
} // namespace

DynamicLibrary DynamicLibrary::open(const std::filesystem::path& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        noteError();
    return DynamicLibrary(handle);
}

DynamicLibrary DynamicLibrary::findLoaded(const std::string& fileName)
{
    // RTLD_NOLOAD loads nothing: null unless the library is already in the process.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        noteError();
    return DynamicLibrary(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_)
{
    other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    // Without this check a self-move would close the handle it then keeps.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() { close(); }

void* DynamicLibrary::symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

std::filesystem::path DynamicLibrary::fileName() const
{
    link_map* map = nullptr;
    // Any missing piece gives an empty path.
    if (!handle_ || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return std::filesystem::path(map->l_name);
}

void DynamicLibrary::close()
{
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

std::string DynamicLibrary::lastError() { return lastLoadError; }

} // namespace platform

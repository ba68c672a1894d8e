/*
 * Wraps the os layer's library calls in a move-only owner. Both open and findLoaded pass their
 * result through remembered, which keeps the system's failure text in a per-thread slot that
 * lastError reads back. A handle then belongs to one object until close, a move or destruction
 * releases it.
 */
#include "platform/dynamic_library.h"

#include "platform/module_system.h"

#include <utility>

namespace platform {

namespace {

// thread_local, so a failure on one thread cannot overwrite the text another thread is about to
// read through lastError.
thread_local std::string lastLoadError;

// The system's text of a failure is kept for lastError().
void* remembered(void* handle, const std::string& error)
{
    if (!handle)
        lastLoadError = error;
    return handle;
}

} // namespace

DynamicLibrary DynamicLibrary::open(const std::filesystem::path& path)
{
    std::string error;
    void* handle = os::openLibrary(path, error);
    return DynamicLibrary(remembered(handle, error));
}

DynamicLibrary DynamicLibrary::findLoaded(const std::string& fileName)
{
    std::string error;
    void* handle = os::findLoadedLibrary(fileName, error);
    return DynamicLibrary(remembered(handle, error));
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        // Releases what this object held before taking the other's handle; the source is left
        // empty, so its destructor closes nothing.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() { close(); }

void* DynamicLibrary::symbol(const char* name) const { return handle_ ? os::librarySymbol(handle_, name) : nullptr; }

std::filesystem::path DynamicLibrary::fileName() const { return handle_ ? os::libraryFileName(handle_) : ""; }

void DynamicLibrary::close()
{
    if (handle_)
        os::closeLibrary(std::exchange(handle_, nullptr));
}

std::string DynamicLibrary::lastError() { return lastLoadError; }

} // namespace platform

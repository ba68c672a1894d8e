#include "platform/dynamic_library.h"

#include "platform/windows/text.h"

#include <windows.h>

namespace platform {

namespace {
thread_local std::string lastLoadError;

void noteError()
{
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    lastLoadError = "error " + std::to_string(code);
    if (text) {
        lastLoadError += ": " + windows::narrow(text);
        LocalFree(text);
    }
}
} // namespace

DynamicLibrary DynamicLibrary::open(const std::filesystem::path& path)
{
    // A library named by its full path finds the libraries it imports in its own folder first, as the
    // plug-in finds the reader library beside it (the default order starts from the program's folder).
    const DWORD flags = path.is_absolute() ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
    if (!module)
        noteError();
    return DynamicLibrary(module);
}

DynamicLibrary DynamicLibrary::findLoaded(const std::string& fileName)
{
    HMODULE module = nullptr;
    // Take a reference of our own so that close() stays balanced.
    if (!GetModuleHandleExW(0, windows::widen(fileName).c_str(), &module))
        noteError();
    return DynamicLibrary(module);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_)
{
    other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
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
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

std::filesystem::path DynamicLibrary::fileName() const
{
    if (!handle_)
        return {};
    wchar_t buffer[1024];
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(handle_), buffer, 1024);
    return std::filesystem::path(std::wstring(buffer, length));
}

void DynamicLibrary::close()
{
    if (handle_) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

std::string DynamicLibrary::lastError() { return lastLoadError; }

} // namespace platform

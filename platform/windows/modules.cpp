// LoadLibraryEx and its family, and the file names of modules.

#include "platform/module_system.h"

#include "platform/windows/text.h"

#include <windows.h>

namespace platform::os {

namespace {

std::string lastErrorText()
{
    const DWORD code = GetLastError();
    std::string text = "error " + std::to_string(code);
    if (const auto message = windows::systemMessage(code))
        text += ": " + *message;
    return text;
}

// Full file name of a module; the executable's for none.
std::filesystem::path moduleFileName(HMODULE module)
{
    wchar_t buffer[1024];
    const DWORD length = GetModuleFileNameW(module, buffer, 1024);
    return std::filesystem::path(std::wstring(buffer, length));
}

} // namespace

void* openLibrary(const std::filesystem::path& path, std::string& error)
{
    // A library named by its full path finds the libraries it imports in its own folder first, as the
    // plug-in finds the reader library beside it (the default order starts from the program's folder).
    const DWORD flags = path.is_absolute() ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
    if (!module)
        error = lastErrorText();
    return module;
}

void* findLoadedLibrary(const std::string& fileName, std::string& error)
{
    HMODULE module = nullptr;
    // A reference of our own, so that closing stays balanced.
    if (!GetModuleHandleExW(0, windows::widen(fileName).c_str(), &module))
        error = lastErrorText();
    return module;
}

void* librarySymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::filesystem::path libraryFileName(void* handle) { return moduleFileName(static_cast<HMODULE>(handle)); }

void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

std::filesystem::path findModulePath()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&findModulePath), &module))
        return {};
    return moduleFileName(module);
}

std::filesystem::path findExecutablePath() { return moduleFileName(nullptr); }

} // namespace platform::os

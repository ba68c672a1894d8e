/*
 * Finds the full path of the module that holds this code (a DLL when loaded as one), and of the
 * process's executable.
 */
#include "platform/module_path.h"

#include <windows.h>

namespace platform {

namespace {
std::filesystem::path findModulePath()
{
    HMODULE module = nullptr;
    // Asks for the module containing this function's address without taking a reference, so
    // nothing needs freeing.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&findModulePath), &module))
        return {};
    wchar_t buffer[1024];
    DWORD length = GetModuleFileNameW(module, buffer, 1024);
    return std::filesystem::path(std::wstring(buffer, length));
}
} // namespace

std::filesystem::path modulePath()
{
    // Looked up once; later calls reuse the first answer, even an empty path.
    static const std::filesystem::path path = findModulePath();
    return path;
}

} // namespace platform

namespace platform {

std::filesystem::path executablePath()
{
    wchar_t buffer[1024];
    DWORD length = GetModuleFileNameW(nullptr, buffer, 1024);
    return std::filesystem::path(std::wstring(buffer, length));
}

} // namespace platform

#pragma once
// The system's calls about loaded modules behind platform::DynamicLibrary and platform/module_path.h, one
// implementation per system (linux/modules.cpp, windows/modules.cpp); the rest is written once
// (dynamic_library.cpp, module_path.cpp).

#include <filesystem>
#include <string>

namespace platform::os {

// A module handle, or null with the system's text of the failure in `error`.
void* openLibrary(const std::filesystem::path& path, std::string& error);
// The already loaded module of that file name, with a reference of its own; null and `error` otherwise.
void* findLoadedLibrary(const std::string& fileName, std::string& error);
void* librarySymbol(void* handle, const char* name);
// Full file name of the module, empty when unknown.
std::filesystem::path libraryFileName(void* handle);
void closeLibrary(void* handle);

// Full file names, asked of the system: the module holding this code, the running executable.
std::filesystem::path findModulePath();
std::filesystem::path findExecutablePath();

} // namespace platform::os

#pragma once
// Run-time loading of shared libraries (the card, MICA and PKCS#11 libraries, and the plug-in itself
// for the host harness).

#include <filesystem>
#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    // Loads the library; an empty object on failure (see lastError()).
    static DynamicLibrary open(const std::filesystem::path& path);
    // Takes the already loaded module of that file name, if any, without loading it.
    static DynamicLibrary findLoaded(const std::string& fileName);

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    explicit operator bool() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    template <typename F>
    F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    // Full file name of the loaded module, empty when unknown.
    std::filesystem::path fileName() const;
    void close();

    // Text of the last loading failure on this thread.
    static std::string lastError();

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

} // namespace platform

/*
 * Fixed Linux names and paths. The programs and system-root arguments go unused, absolute install
 * paths come before the plug-in's own folder, and the bundle folder is "Linux64".
 */
#include "platform/library_names.h"

namespace platform {

std::string readerLibraryFileName() { return "libapi_lec.so"; }

std::vector<std::filesystem::path> micaLibraryCandidates(const std::optional<std::string>&,
                                                         const std::filesystem::path& pluginFolder)
{
    return {"/opt/santesocial/mica/libmica64.so", pluginFolder / "libmica.so"};
}

std::vector<std::filesystem::path> cryptoLibraryCandidates(const std::optional<std::string>&,
                                                           const std::filesystem::path& pluginFolder)
{
    // /usr/local/lib is tried before /usr/lib.
    return {"/usr/local/lib/libcps3_pkcs11.so", "/usr/lib/libcps3_pkcs11.so",
            pluginFolder / "libcps3_pkcs11.so"};
}

} // namespace platform

namespace platform {

std::string bundleBinaryFolder() { return "Linux64"; }

} // namespace platform

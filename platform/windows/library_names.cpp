/*
 * Gives the Windows file names of the libraries the plug-in loads, and for two of them the paths
 * to try in order: system folders first, the plug-in's own folder last.
 */
#include "platform/library_names.h"

namespace platform {

std::string readerLibraryFileName() { return "API_LEC.dll"; }

std::vector<std::filesystem::path> micaLibraryCandidates(const std::optional<std::string>& programsFolder,
                                                         const std::filesystem::path& pluginFolder)
{
    std::vector<std::filesystem::path> candidates;
    if (programsFolder)
        candidates.push_back(std::filesystem::path(*programsFolder) / "santesocial/mica/mica64.dll");
    candidates.push_back(pluginFolder / "mica.dll");
    return candidates;
}

std::vector<std::filesystem::path> cryptoLibraryCandidates(const std::optional<std::string>& systemRoot,
                                                           const std::filesystem::path& pluginFolder)
{
    std::vector<std::filesystem::path> candidates;
    if (systemRoot) {
        std::string root = *systemRoot;
        // A separator is added only when missing, so "C:\Windows" and "C:\Windows\" both lead to
        // "C:\Windows\SysWOW64\cps3_pkcs11_w64.dll".
        if (root.empty() || root.back() != '\\')
            root += '\\';
        // SysWOW64 is tried before System32.
        candidates.emplace_back(root + "SysWOW64\\cps3_pkcs11_w64.dll");
        candidates.emplace_back(root + "System32\\cps3_pkcs11_w64.dll");
    }
    candidates.push_back(pluginFolder / "cps3_pkcs11_w64.dll");
    return candidates;
}

} // namespace platform

namespace platform {

std::string bundleBinaryFolder() { return "Windows64"; }

} // namespace platform

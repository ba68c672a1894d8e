#pragma once
// Where the closed libraries live on each system, and under which names.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// File name of the reader library as the loader knows it once imported.
std::string readerLibraryFileName();

// MICA candidates in search order, from the programs folder (when known) and the plug-in's folder.
std::vector<std::filesystem::path> micaLibraryCandidates(const std::optional<std::string>& programsFolder,
                                                         const std::filesystem::path& pluginFolder);

// PKCS#11 library candidates in search order, from the system folder (when known) and the plug-in's folder.
std::vector<std::filesystem::path> cryptoLibraryCandidates(const std::optional<std::string>& systemRoot,
                                                           const std::filesystem::path& pluginFolder);

} // namespace platform

namespace platform {

// Folder of the bundle that holds this system's build of the plug-in ("Contents/<folder>/Kavo.4DX").
std::string bundleBinaryFolder();

} // namespace platform

#pragma once
// Process-wide locations fixed at start-up.

#include <filesystem>
#include <string>

namespace paths {

std::filesystem::path modulePath();
// Two levels above the module file, then "Resources".
std::filesystem::path resourcesFolder();
// USERPROFILE/Documents/norel_soap/logKavoPlug.log; empty when there is no profile folder.
std::filesystem::path logFilePath();

// The CA file, stored at start-up (empty before).
const std::string& caFilePath();
void setCaFilePath(std::string path);

} // namespace paths

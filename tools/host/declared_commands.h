#pragma once
// What the host knows of the plug-in's commands: the parameters each declares in the bundle's
// manifest.json, read from the command syntax ("LibKavo_GetParameter(&T):T").

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace harness {

class DeclaredCommands {
public:
    // Reads Contents/Resources/manifest.json of the bundle holding the plug-in; throws when unreadable.
    static DeclaredCommands forPlugin(const std::filesystem::path& pluginPath);
    static DeclaredCommands fromManifest(const std::string& manifestText);

    // One letter per parameter (T text, L integer); empty for a selector that is no command.
    std::string parameters(std::int32_t selector) const;

private:
    std::map<std::int32_t, std::string> parameters_;
};

// The parameter letters of one syntax, or throws when it is malformed.
std::string parametersOfSyntax(const std::string& syntax);

} // namespace harness

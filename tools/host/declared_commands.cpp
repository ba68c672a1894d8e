/*
 * Builds the map from command selector to parameter letters out of a manifest's JSON. The commands
 * array gives selectors 1, 2, 3… in its order, and parametersOfSyntax reduces each entry's syntax
 * to its letters. A malformed manifest or syntax throws UsageError, so no partial map is ever
 * returned.
 */
#include "tools/host/declared_commands.h"

#include "tools/host/usage_error.h"

#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace harness {

// Only the text between the first '(' and the next ')' counts. Items are split on ';' and a
// leading '&' is dropped, so "F(&T;L):T" gives "TL" and "F()" gives "". A syntax with no
// parenthesis has no parameters.
std::string parametersOfSyntax(const std::string& syntax)
{
    const auto open = syntax.find('(');
    if (open == std::string::npos)
        return {};
    const auto close = syntax.find(')', open);
    if (close == std::string::npos)
        throw UsageError("manifest: unclosed parameter list in " + syntax);
    std::string letters;
    std::istringstream list(syntax.substr(open + 1, close - open - 1));
    for (std::string item; std::getline(list, item, ';');) {
        if (item.rfind('&', 0) == 0)
            item.erase(0, 1);
        if (item != "T" && item != "L")
            throw UsageError("manifest: unknown parameter type '" + item + "' in " + syntax);
        letters += item;
    }
    return letters;
}

DeclaredCommands DeclaredCommands::fromManifest(const std::string& manifestText)
{
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(manifestText.data(), manifestText.data() + manifestText.size(), &root, &errors) ||
        !root.isObject() || !root["commands"].isArray())
        throw UsageError("manifest: not an object with a commands array");
    DeclaredCommands commands;
    std::int32_t selector = 0;
    for (const auto& entry : root["commands"]) {
        // Incremented first, so the first entry is selector 1 and the error message uses the same
        // number.
        ++selector;
        if (!entry["syntax"].isString())
            throw UsageError("manifest: command " + std::to_string(selector) + " has no syntax");
        commands.parameters_[selector] = parametersOfSyntax(entry["syntax"].asString());
    }
    return commands;
}

DeclaredCommands DeclaredCommands::forPlugin(const std::filesystem::path& pluginPath)
{
    // Two levels up from the binary inside Contents/<folder>/ is Contents, which holds
    // Resources/manifest.json.
    const auto path = pluginPath.parent_path().parent_path() / "Resources" / "manifest.json";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read the manifest " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return fromManifest(text.str());
}

std::string DeclaredCommands::parameters(std::int32_t selector) const
{
    const auto found = parameters_.find(selector);
    // An unknown selector reads as a command without parameters.
    return found == parameters_.end() ? std::string() : found->second;
}

} // namespace harness

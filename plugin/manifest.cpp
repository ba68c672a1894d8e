/*
 * Builds the host's manifest text. syntax turns one command record into the host's call notation,
 * and text writes one JSON entry per record, in the span's order, under the plug-in's name and id.
 */
#include "plugin/manifest.h"

#include <json/value.h>
#include <json/writer.h>

namespace manifest {

namespace {

// The host tells plug-ins apart by this number.
constexpr int kPluginId = 15120;
constexpr const char* kPluginName = "Kavo";
constexpr const char* kTheme = "Kavo";

} // namespace

std::string syntax(const Command& command)
{
    // Parameters are joined with ';' inside parentheses, each after '&'. A command without
    // parameters stays bare. Example: name "X", parameters {"T","L"}, answering, gives
    // "X(&T;&L):T".
    std::string out(command.name);
    if (!command.parameters.empty()) {
        out += '(';
        for (std::size_t i = 0; i < command.parameters.size(); ++i) {
            if (i > 0)
                out += ';';
            out += '&';
            out += command.parameters[i];
        }
        out += ')';
    }
    if (command.answers)
        out += ":T";
    return out;
}

std::string text(std::span<const Command> commands)
{
    Json::Value root(Json::objectValue);
    root["name"] = kPluginName;
    root["id"] = kPluginId;
    Json::Value& list = root["commands"] = Json::Value(Json::arrayValue);
    for (const Command& command : commands) {
        Json::Value entry(Json::objectValue);
        entry["theme"] = kTheme;
        entry["syntax"] = syntax(command);
        // The plug-in adds no lock around its commands.
        entry["threadSafe"] = false;
        list.append(entry);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    // The writer's output ends at the closing brace, and a newline is appended after it.
    return Json::writeString(builder, root) + "\n";
}

} // namespace manifest

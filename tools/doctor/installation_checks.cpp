// Where the plug-in writes its log and finds its files.

#include "core/paths.h"
#include "platform/file_access.h"
#include "platform/timezone.h"
#include "tools/doctor/checks.h"
#include "utils/file.h"

#include <date/tz.h>
#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace doctor {

namespace {

// The error_code overload turns a path that cannot be queried, whether missing or forbidden, into
// false instead of an exception.
bool isFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Only a regular file counts, so a folder with the expected name also reads as absent.
bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

// Never fails, only warns, and each step assumes the one before it: a path must exist, then its
// folder, then the folder must be writable. Nothing is created here, so a missing folder stays a
// warning.
CheckResult checkLog(Context&)
{
    const auto file = paths::logFilePath();
    // An empty path means no user folder could be found, as the message says.
    if (file.empty())
        return result(Status::warn, "Aucun dossier utilisateur (USERPROFILE ou HOME) : le plug-in ne peut pas écrire "
                                    "son journal ; ouvrez une session utilisateur normale.");
    const auto folder = file.parent_path();
    Json::Value details;
    details["folder"] = utils::pathToUtf8(folder);
    details["file"] = utils::pathToUtf8(file);
    if (!isFolder(folder))
        return result(Status::warn,
                      fmt::format("Le dossier du journal {} n'existe pas : le plug-in n'écrit aucun journal ; créez "
                                  "ce dossier pour que le support puisse le lire.",
                                  utils::pathToUtf8(folder)),
                      details);
    // Tested only once the folder is known to exist, so this warning is never given for a missing
    // folder.
    if (!platform::folderIsWritable(folder))
        return result(Status::warn,
                      fmt::format("Le dossier du journal {} n'est pas accessible en écriture : donnez à "
                                  "l'utilisateur le droit d'y écrire.",
                                  utils::pathToUtf8(folder)),
                      details);
    return result(Status::ok, fmt::format("Le journal s'écrit dans {}.", utils::pathToUtf8(file)), details);
}

// The plug-in file and the resources folder with its manifest are needed to run, so their absence
// fails, while a missing reader configuration folder only warns. The manifest is looked for only
// inside an existing resources folder, so a missing folder is listed once rather than together
// with its manifest. The message names the first missing entry; details list them all.
CheckResult checkResources(Context& context)
{
    Json::Value details;
    details["bundle"] = utils::pathToUtf8(context.bundle);
    details["plugin_folder"] = utils::pathToUtf8(context.pluginFolder);
    details["resources"] = utils::pathToUtf8(context.resources);
    const auto plugin = context.pluginFolder / "Kavo.4DX";
    const auto manifest = context.resources / "manifest.json";
    const auto readerConfiguration = context.resources / "api_lec";
    Json::Value missing(Json::arrayValue);
    if (!isFile(plugin))
        missing.append(utils::pathToUtf8(plugin));
    if (!isFolder(context.resources))
        missing.append(utils::pathToUtf8(context.resources));
    else if (!isFile(manifest))
        missing.append(utils::pathToUtf8(manifest));
    if (!missing.empty()) {
        details["missing"] = missing;
        return result(Status::fail,
                      fmt::format("Le bundle est incomplet ({} absent) : réinstallez Kavo.bundle en entier.",
                                  missing[0].asString()),
                      details);
    }
    if (!isFolder(readerConfiguration)) {
        // details["missing"] is still null here; append turns it into a one-entry array.
        details["missing"].append(utils::pathToUtf8(readerConfiguration));
        return result(Status::warn,
                      fmt::format("Le dossier de configuration du lecteur {} est absent : réinstallez Kavo.bundle.",
                                  utils::pathToUtf8(readerConfiguration)),
                      details);
    }
    return result(Status::ok, fmt::format("Le bundle {} est complet.", utils::pathToUtf8(context.bundle)), details);
}

// Loads the bundled time-zone database and looks up GMT. A refusal message from
// installTimeZoneDatabase is rethrown, so it takes the same catch as the date library's own
// errors, which surface as exceptions when data or a zone cannot be found.
CheckResult checkTimezone(Context& context)
{
    const auto folder = context.resources / "tzdata";
    Json::Value details;
    details["folder"] = utils::pathToUtf8(folder);
    if (!isFolder(folder))
        return result(Status::fail,
                      fmt::format("La base des fuseaux horaires {} est absente : réinstallez Kavo.bundle.",
                                  utils::pathToUtf8(folder)),
                      details);
    try {
        // The database is installed first so that the lookups below read the bundled folder.
        if (const auto refused = platform::installTimeZoneDatabase(folder))
            throw std::runtime_error(*refused);
        const date::time_zone* zone = date::locate_zone("GMT");
        details["zone"] = std::string(zone->name());
        details["version"] = date::get_tzdb().version;
    } catch (const std::exception& e) {
        details["error"] = e.what();
        return result(Status::fail,
                      fmt::format("La base des fuseaux horaires ne se charge pas ou ne connaît pas \"GMT\" ({}) : "
                                  "réinstallez Kavo.bundle.",
                                  e.what()),
                      details);
    }
    return result(Status::ok, "La base des fuseaux horaires se charge et connaît \"GMT\".", details);
}

} // namespace doctor

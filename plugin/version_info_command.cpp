// Command 25: the versions of the plug-in and of every component it works with.

#include "core/answers.h"
#include "core/host.h"
#include "crypto/card_access.h"
#include "log/logger.h"
#include "mica/binding.h"
#include "mica/mica_api.h"
#include "plugin/build_info.h"
#include "plugin/frame_commands.h"
#include "sc/reader_api.h"
#include "sc/reader_queries.h"

#include <json/value.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// What the plug-in was built against.
void addBuildVersions(Json::Value& result)
{
    result["plugin"] = build_info::kPluginVersion;
    result["zlib"] = build_info::zlibVersion();
    result["openssl"] = build_info::opensslVersion();
    result["jsoncpp"] = build_info::jsoncppVersion();
    result["pugixml"] = build_info::pugixmlVersion();
    result["curl"] = build_info::curlVersion();
}

// MICA writes into a zeroed buffer. strnlen stops at the buffer's end, so a version that fills it
// without a NUL is still cut at kVersionBufferSize.
std::optional<std::string> micaVersion()
{
    char version[mica::kVersionBufferSize] = {};
    // Any nonzero return leaves "mica" out of the answer.
    if (mica::MICA_LireVersion(version) != 0)
        return std::nullopt;
    return std::string(version, strnlen(version, sizeof version));
}

} // namespace

void LibKavo_VersionInfo(PaParams params)
{
    Json::Value result(Json::objectValue);
    addBuildVersions(result);
    // "apilec" and "mica" appear only when their sources answer. The build versions and
    // "cryptolib" are written on every call.
    if (const auto information = sc::informationBlock())
        result["apilec"] = sc::readerLibraryVersions(*information);
    if (const auto mica = micaVersion())
        result["mica"] = *mica;
    result["cryptolib"] = crypto::card().libraryVersion();
    // The object is wrapped by answers::json::ok before it is written back to the host.
    host::answerJson(params, answers::json::ok(std::move(result)));
}

// Command 25: the versions of the plug-in and of every component it works with.

#include "core/answers.h"
#include "core/host.h"
#include "crypto/state.h"
#include "log/logger.h"
#include "mica/binding.h"
#include "mica/mica_api.h"
#include "plugin/build_info.h"
#include "plugin/frame_commands.h"
#include "sc/reader_api.h"

#include <json/value.h>
#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr std::array<const char*, 4> kReaderLibraryMembers = {"version", "tableLibVitale", "tableLibOrgDest",
                                                              "tableHab"};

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

// The versions of the information block's "apiLecVitale", under either of the root names the library
// versions use; an element missing gives an empty text.
Json::Value readerLibraryVersions(const std::string& informationXml)
{
    pugi::xml_document document;
    document.load_buffer(informationXml.data(), informationXml.size());
    const pugi::xml_node informations = document.child("InformationsAPI");
    const pugi::xml_node asnInformations = document.child("T_AsnInformationsAPI");
    logger::info("Apilec info XML Header 'InformationsAPI' {}", static_cast<bool>(informations));
    logger::info("Apilec info XML Header 'T_AsnInformationsAPI' {}", static_cast<bool>(asnInformations));

    const pugi::xml_node apiLecVitale = (informations ? informations : asnInformations).child("apiLecVitale");
    Json::Value versions(Json::objectValue);
    for (const char* member : kReaderLibraryMembers)
        versions[member] = apiLecVitale.child(member).text().get();
    return versions;
}

std::optional<std::string> micaVersion()
{
    char version[mica::kVersionBufferSize] = {};
    if (mica::MICA_LireVersion(version) != 0)
        return std::nullopt;
    return std::string(version, strnlen(version, sizeof version));
}

} // namespace

void LibKavo_VersionInfo(PaParams params)
{
    Json::Value result(Json::objectValue);
    addBuildVersions(result);
    if (const auto information = sc::informationBlock())
        result["apilec"] = readerLibraryVersions(*information);
    if (const auto mica = micaVersion())
        result["mica"] = *mica;
    result["cryptolib"] = crypto::libraryVersionOnOwnSession();
    host::answerJson(params, answers::json::ok(std::move(result)));
}

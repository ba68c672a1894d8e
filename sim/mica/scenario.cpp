/*
 * Turns the scenario JSON into a Scenario, checking each member and throwing ScenarioError with
 * the path of the first bad one. The top object and each nested object are read through
 * JsonObject, whose finish() is called after their members are read.
 */
#include "sim/mica/scenario.h"

#include "mica/mica_api.h"
#include "sim/common/json_object.h"
#include "sim/common/scenario_error.h"

#include <array>
#include <limits>

namespace sim::mica {

namespace {

// Only these names are read under return_codes; they are the same constants the exports put on
// their trace lines, so forcedCode finds a code by the traced function name.
constexpr std::array<const char*, 5> kEntryPoints = {
    ::mica::kInitName,
    ::mica::kTerminerName,
    ::mica::kLireVersionName,
    ::mica::kControlePresenceCarteVitaleName,
    ::mica::kSignatureVitaleName,
};

std::string parseVersion(JsonObject& root)
{
    std::string version = root.text("version", "01.00.00");
    // Sizes are checked against the caller's buffers so that lireVersion's copy, which includes
    // the terminator, fits: the text must leave one byte for it.
    if (version.size() >= ::mica::kVersionBufferSize)
        throw ScenarioError(root.where("version") + ": at most " + std::to_string(::mica::kVersionBufferSize - 1) +
                            " characters");
    return version;
}

std::string parseSerial(const Json::Value& value, const std::string& where)
{
    std::string serial = textValue(value, where);
    // An empty serial is refused because controlePresence treats an empty caller buffer as a
    // request for the card's number.
    if (serial.empty() || serial.size() >= ::mica::kSerialBufferSize)
        throw ScenarioError(where + ": 1 to " + std::to_string(::mica::kSerialBufferSize - 1) +
                            " characters are expected");
    return serial;
}

// "serial" or {"serial": "...", "state": N}.
VitaleCard parseCard(const Json::Value& value, const std::string& where)
{
    if (value.isString())
        return VitaleCard{parseSerial(value, where), 0};
    JsonObject object(value, where);
    const Json::Value* serial = object.find("serial");
    if (!serial)
        throw ScenarioError(object.where("serial") + ": missing");
    VitaleCard card{parseSerial(*serial, object.where("serial")),
                    static_cast<unsigned char>(object.integer("state", 0, 0, 255))};
    object.finish();
    return card;
}

std::map<std::string, VitaleCard> parseCards(JsonObject& root)
{
    std::map<std::string, VitaleCard> cards;
    const Json::Value* member = root.find("resources");
    if (!member)
        return cards;
    JsonObject resources(*member, root.where("resources"));
    for (const auto& name : member->getMemberNames()) {
        const Json::Value* card = resources.find(name);
        // A null resource is skipped and so has no card, as if it were not listed.
        if (!card->isNull())
            cards.emplace(name, parseCard(*card, resources.where(name)));
    }
    return cards;
}

// N or {"return_code": N, "count": K}.
ForcedCode parseCode(const Json::Value& value, const std::string& where)
{
    constexpr long long kMax16 = std::numeric_limits<std::uint16_t>::max();
    if (!value.isObject())
        return ForcedCode{static_cast<std::uint16_t>(integerValue(value, where, 0, kMax16)), {}};
    JsonObject object(value, where);
    ForcedCode forced;
    forced.code = static_cast<std::uint16_t>(object.requiredInteger("return_code", 0, kMax16));
    // count may be -1, its default, or any non-negative number.
    forced.countdown.remaining = object.integer("count", -1, -1, std::numeric_limits<long long>::max());
    object.finish();
    return forced;
}

std::map<std::string, ForcedCode> parseCodes(JsonObject& root)
{
    std::map<std::string, ForcedCode> codes;
    const Json::Value* member = root.find("return_codes");
    if (!member)
        return codes;
    JsonObject object(*member, root.where("return_codes"));
    for (const char* entryPoint : kEntryPoints) {
        if (const Json::Value* code = object.find(entryPoint))
            codes.emplace(entryPoint, parseCode(*code, object.where(entryPoint)));
    }
    object.finish();
    return codes;
}

} // namespace

Scenario parseScenario(const Json::Value& root)
{
    JsonObject object(root, "scenario");
    Scenario scenario;
    scenario.version = parseVersion(object);
    scenario.cards = parseCards(object);
    scenario.codes = parseCodes(object);
    object.finish();
    return scenario;
}

} // namespace sim::mica

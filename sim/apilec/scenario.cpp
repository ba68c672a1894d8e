/*
 * Turns the JSON root of a scenario into a Scenario value: readers with an optional card,
 * dictionary entries, the information block and forced failures for each function. Every object is
 * read through a JsonObject, so each parser asks for every member it accepts and then calls
 * finish(), which rejects any member left unasked. Missing members take the defaults written here.
 * Integers are range-checked as they are read, and fixed-width card texts are padded with blanks.
 * Any problem throws ScenarioError naming the member's path, such as
 * "scenario.readers[0].card.kind".
 */
#include "sim/apilec/scenario.h"

#include "sc/api_lec.h"
#include "sim/common/byte_data.h"
#include "sim/common/json_object.h"
#include "sim/common/scenario_error.h"

#include <algorithm>
#include <array>
#include <limits>

namespace sim::apilec {

namespace {

// Upper bounds for integer members: 65535 for codes, numbers and types, and the largest int32 for
// delays, which are compared with int32 time-outs.
constexpr long long kMax16 = std::numeric_limits<std::uint16_t>::max();
constexpr long long kMaxTime = std::numeric_limits<std::int32_t>::max();

// Only these names are looked up under "failures"; finish() then rejects any other member there,
// so a misspelt function name fails instead of being ignored.
constexpr std::array<const char*, 15> kFunctions = {
    "Lec_InitLecteurs",        "Lec_ListeLecteurs",
    "Lec_OuvertureSessionCPS", "Lec_OuvertureSessionVitale",
    "Lec_FermetureSessionCPS", "Lec_FermetureSessionVitale",
    "Lec_IntroductionMstCPS",  "Lec_IntroductionMstVitale",
    "Lec_RetraitMhtCPS",       "Lec_RetraitMhtVitale",
    "Lec_LectureVitale",       "Lec_LectureVitaleDonneesIdentification",
    "Lec_ControleCPS",         "Lec_Dictionnaire",
    "Lec_InformationsAPI",
};

// Used only when the scenario has no "information" member.
constexpr const char* kDefaultInformation =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<InformationsAPI><apiLecVitale><version>05.00.00</version><tableLibVitale>01.00</tableLibVitale>"
    "<tableLibOrgDest>01.00</tableLibOrgDest><tableHab>01.00</tableHab></apiLecVitale></InformationsAPI>";

std::uint16_t code16(JsonObject& object, const std::string& key, std::uint16_t fallback)
{
    // The 0..65535 range check keeps the cast to uint16 lossless.
    return static_cast<std::uint16_t>(object.integer(key, fallback, 0, kMax16));
}

// Gives the fallback whole when the member is absent. Otherwise each field defaults to the
// fallback's own field, so with fallback failure(Error::WrongPin) = {65535, 7}, the object
// {"error_code": 12} gives {65535, 12}.
Result parseResult(JsonObject& parent, const std::string& key, Result fallback)
{
    const Json::Value* member = parent.find(key);
    if (!member)
        return fallback;
    JsonObject object(*member, parent.where(key));
    Result result{code16(object, "return_code", fallback.returnCode), code16(object, "error_code", fallback.errorCode)};
    object.finish();
    return result;
}

// A fixed-width field: blank-padded to `width`, longer texts rejected.
std::string fixedField(JsonObject& object, const std::string& key, const std::string& fallback, std::size_t width)
{
    std::string value = object.text(key, fallback);
    // Over-long texts are rejected, never cut.
    if (value.size() > width)
        throw ScenarioError(object.where(key) + ": at most " + std::to_string(width) + " characters");
    // Pads with blanks on the right, e.g. "01" in a width of 5 becomes "01" followed by three
    // blanks.
    value.resize(width, ' ');
    return value;
}

// One character given either as a digit (integer 0 to 9) or as a one-character text.
char oneCharacter(JsonObject& object, const std::string& key, char fallback)
{
    const Json::Value* member = object.find(key);
    if (!member)
        return fallback;
    // An integer 0 to 9 becomes its digit character, e.g. 3 gives '3'; anything else must be a
    // text of exactly one character.
    if (member->isIntegral())
        return static_cast<char>('0' + integerValue(*member, object.where(key), 0, 9));
    const std::string text = textValue(*member, object.where(key));
    if (text.size() != 1)
        throw ScenarioError(object.where(key) + ": one character is expected");
    return text.front();
}

CpsData parseCps(JsonObject& card)
{
    CpsData cps;
    // Missing members take these defaults; a missing pin leaves none, and pinError defaults to
    // {65535, 7}.
    cps.civility = fixedField(card, "code_civilite", "01", sc::apilec::kCivilityLength);
    cps.holderName = fixedField(card, "nom_patronyme", "", sc::apilec::kHolderNameLength);
    cps.pin = card.optionalText("pin");
    cps.pinError = parseResult(card, "pin_error", failure(Error::WrongPin));
    cps.validityDate = fixedField(card, "date_fin_validite", "20991231", sc::apilec::kValidityDateLength);
    cps.appId = fixedField(card, "ident_app", "0000000000", sc::apilec::kAppIdLength);
    cps.cardType = oneCharacter(card, "type_carte", '0');
    cps.presentPinCode = oneCharacter(card, "present_pin_code", '3');
    cps.category = oneCharacter(card, "category", '0');
    return cps;
}

VitaleRead parseRead(JsonObject& card, const std::string& key)
{
    VitaleRead read;
    // Reads `key` as byte content and `key` + "_warning" as a 16-bit code, e.g. "lecture" and
    // "lecture_warning"; either may be missing, leaving empty bytes or no warning.
    if (const Json::Value* data = card.find(key))
        read.bytes = bytesFrom(*data, card.where(key));
    if (const auto warning = card.optionalInteger(key + "_warning", 0, kMax16))
        read.warning = static_cast<std::uint16_t>(*warning);
    return read;
}

CardKind parseKind(JsonObject& card)
{
    // The kind is required: a missing member gives none, which equals neither text, so it throws
    // like any other value.
    const auto kind = card.optionalText("kind");
    if (kind == "cps")
        return CardKind::Cps;
    if (kind == "vitale")
        return CardKind::Vitale;
    throw ScenarioError(card.where("kind") + ": \"cps\" or \"vitale\" is expected");
}

Card parseCard(const Json::Value& value, const std::string& where)
{
    JsonObject object(value, where);
    Card card;
    card.kind = parseKind(object);
    card.absent = object.flag("absent", false);
    card.insertionDelay = object.integer("insertion_delay", 0, 0, kMaxTime);
    card.notRemoved = object.flag("not_removed", false);
    card.removalDelay = object.integer("removal_delay", 0, 0, kMaxTime);
    card.timeoutError = parseResult(object, "timeout_error", failure(Error::Timeout));
    card.state = code16(object, "etat_carte", 0);
    // Only the members of the card's own kind are asked for, so e.g. "pin" on a vitale card is
    // left unasked and finish() reports it as unknown.
    if (card.kind == CardKind::Cps) {
        card.cps = parseCps(object);
    } else {
        card.vitale.reading = parseRead(object, "lecture");
        card.vitale.identification = parseRead(object, "identification");
    }
    object.finish();
    return card;
}

Reader parseReader(const Json::Value& value, const std::string& where)
{
    JsonObject object(value, where);
    Reader reader;
    reader.name = object.text("name", "");
    // The name must be non-empty and strictly shorter than kReaderNameSize.
    if (reader.name.empty() || reader.name.size() >= sc::apilec::kReaderNameSize)
        throw ScenarioError(object.where("name") + ": 1 to " + std::to_string(sc::apilec::kReaderNameSize - 1) +
                            " characters are expected");
    reader.type = static_cast<std::uint16_t>(object.requiredInteger("type", 0, kMax16));
    reader.listed = object.flag("listed", true);
    // An explicit null card is treated like no card; find() has still marked "card" as known.
    if (const Json::Value* card = object.find("card"); card && !card->isNull())
        reader.card = parseCard(*card, object.where("card"));
    object.finish();
    return reader;
}

DictionaryEntry parseEntry(const Json::Value& value, const std::string& where)
{
    JsonObject object(value, where);
    DictionaryEntry entry;
    entry.number = static_cast<std::uint16_t>(object.requiredInteger("number", 0, kMax16));
    entry.text1 = object.text("text1", "");
    entry.text2 = object.text("text2", "");
    // The label is required and may be a text, a Base64 object or a fill object.
    const Json::Value* label = object.find("label");
    if (!label)
        throw ScenarioError(object.where("label") + ": missing");
    entry.label = bytesFrom(*label, object.where("label"));
    object.finish();
    return entry;
}

// An absent member gives an empty vector; elements keep their order and each is parsed with a
// location naming its index, e.g. "scenario.readers[2]".
template <typename Item, typename Parse>
std::vector<Item> parseArray(JsonObject& parent, const std::string& key, Parse parse)
{
    std::vector<Item> items;
    const Json::Value* array = parent.find(key);
    if (!array)
        return items;
    if (!array->isArray())
        throw ScenarioError(parent.where(key) + ": an array is expected");
    for (Json::ArrayIndex i = 0; i < array->size(); ++i)
        items.push_back(parse((*array)[i], parent.where(key) + "[" + std::to_string(i) + "]"));
    return items;
}

ForcedFailure parseFailure(const Json::Value& value, const std::string& function, const std::string& where)
{
    JsonObject object(value, where);
    ForcedFailure forced;
    // The return code defaults to 65535 and the error code to 0.
    forced.result = {code16(object, "return_code", kFailure), code16(object, "error_code", 0)};
    // count ranges from -1 upward; the default -1 makes Countdown apply the failure to every call,
    // while 0 makes it never apply.
    forced.countdown.remaining = object.integer("count", -1, -1, std::numeric_limits<long long>::max());
    // The && keeps find() from being called for other functions, so present_pin_code stays unasked
    // there and finish() rejects it.
    if (function == "Lec_ControleCPS" && object.find("present_pin_code"))
        forced.presentPinCode = oneCharacter(object, "present_pin_code", '0');
    object.finish();
    return forced;
}

std::map<std::string, ForcedFailure> parseFailures(JsonObject& root)
{
    std::map<std::string, ForcedFailure> failures;
    const Json::Value* member = root.find("failures");
    if (!member)
        return failures;
    JsonObject object(*member, root.where("failures"));
    for (const char* function : kFunctions) {
        if (const Json::Value* entry = object.find(function))
            failures.emplace(function, parseFailure(*entry, function, object.where(function)));
    }
    object.finish();
    return failures;
}

} // namespace

Scenario parseScenario(const Json::Value& root)
{
    JsonObject object(root, "scenario");
    Scenario scenario;
    // first_session starts at 1; 0 is excluded, since the session table treats 0 as "no session".
    scenario.firstSession = static_cast<std::uint16_t>(object.integer("first_session", 1, 1, kMax16));
    scenario.readers = parseArray<Reader>(object, "readers", parseReader);
    scenario.dictionary = parseArray<DictionaryEntry>(object, "dictionary", parseEntry);
    const Json::Value* information = object.find("information");
    scenario.information = information ? bytesFrom(*information, object.where("information")) : kDefaultInformation;
    scenario.failures = parseFailures(object);
    // Unknown top-level members are rejected only after every known part has been parsed.
    object.finish();
    return scenario;
}

} // namespace sim::apilec

/*
 * Reads a JSON scenario root into a Scenario by walking down from parseScenario to slots, each
 * slot's token and that token's objects, with small readers for numbers, hexadecimal bytes,
 * versions, flags and per-function injection plans. Every reader takes a `where` path such as
 * scenario.slots[0].token.label and extends it for its children, so fail can throw a ScenarioError
 * that names the exact member. One nextHandle counter, owned by parseScenario, is passed by
 * reference through slot, token and object, so objects without a written handle are numbered
 * consecutively across the whole scenario. Each JsonObject level calls finish once all its members
 * have been read.
 */
#include "sim/pkcs11_fault/scenario.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "sim/common/json_object.h"
#include "sim/common/scenario_error.h"
#include "sim/pkcs11_fault/function_table.h"

namespace pkcs11_fault {
namespace {

using p11::CK_ULONG;
using sim::JsonObject;
using sim::ScenarioError;

// Every parse error in this file leaves through here as "path: message", so no reader ever returns
// after a failure.
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw ScenarioError(where + ": " + what);
}

// A number written as a JSON integer or as a text in decimal or 0x-hexadecimal ("0x191").
CK_ULONG number(const Json::Value& value, const std::string& where)
{
    // A JSON unsigned integer is taken as it is, and any other value must be text.
    if (value.isUInt64())
        return static_cast<CK_ULONG>(value.asUInt64());
    const std::string text = sim::textValue(value, where);
    std::size_t used = 0;
    unsigned long long parsed = 0;
    try {
        // Base 0 lets stoull take the base from the prefix, so "0x191" is read as hexadecimal,
        // "401" as decimal and a leading 0 as octal.
        parsed = std::stoull(text, &used, 0);
    } catch (const std::exception&) {
        // Non-numeric or out-of-range text ends in the same "not a number" error below instead of
        // leaving as a standard exception.
        used = 0;
    }
    // The used == 0 test comes first, so front() is never reached on empty text; a partial parse
    // such as "12ab" fails, and so does "-1", which stoull would accept and wrap to a huge value.
    if (used == 0 || used != text.size() || text.front() == '-')
        fail(where, "\"" + text + "\" is not a number");
    return static_cast<CK_ULONG>(parsed);
}

Bytes hexBytes(const Json::Value& value, const std::string& where)
{
    std::string digits;
    // Spaces and colons are only separators, so "0a 1b" and "0a:1b" both give the bytes 0x0a,
    // 0x1b.
    for (const char c : sim::textValue(value, where))
        if (c != ' ' && c != ':')
            digits += c;
    // An odd digit count or any non-hex character fails, while empty text passes and gives no
    // bytes.
    if (digits.size() % 2 != 0 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        fail(where, "pairs of hexadecimal digits are expected");
    Bytes bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Values that tell the caller "nothing went wrong" keep the module's state in step with what it believes.
bool successLike(CK_ULONG rv)
{
    // A value whose low 16 bits are all zero counts, so both 0 and 0x10000 qualify, and so do the
    // two named already-done codes.
    return (rv & 0xFFFF) == 0 || rv == p11::CKR_CRYPTOKI_ALREADY_INITIALIZED || rv == p11::CKR_USER_ALREADY_LOGGED_IN;
}

// A bare number gives rv with perform derived from it, while an object must hold "rv" and may set
// "perform" itself.
Injection injection(const Json::Value& value, const std::string& where)
{
    if (!value.isObject()) {
        const CK_ULONG rv = number(value, where);
        return {rv, successLike(rv)};
    }
    JsonObject object(value, where);
    const Json::Value* rv = object.find("rv");
    if (rv == nullptr)
        fail(object.where("rv"), "missing");
    Injection answer {number(*rv, object.where("rv")), false};
    // The default follows rv, so {"rv": "0x10000"} still lets the function do its work, and
    // "perform": false can turn that off.
    answer.perform = object.flag("perform", successLike(answer.rv));
    object.finish();
    return answer;
}

InjectionPlan plan(const Json::Value& value, const std::string& where)
{
    // A scalar or an object means the same answer on every call.
    if (!value.isArray())
        return InjectionPlan::always(injection(value, where));
    std::vector<std::optional<Injection>> answers;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        // A null entry lets that call through to normal behaviour; for example, [null, 5] passes
        // the first call and answers 5 to the second.
        answers.push_back(value[i].isNull() ? std::nullopt : std::optional(injection(value[i], at)));
    }
    return InjectionPlan::sequence(std::move(answers));
}

InjectionTable injections(const Json::Value& value, const std::string& where)
{
    if (!value.isObject())
        fail(where, "an object of function names is expected");
    InjectionTable table;
    for (const auto& name : value.getMemberNames()) {
        // Names are checked against the Cryptoki function list, so a misspelt name is an error
        // rather than a plan that never fires.
        if (!isCryptokiFunction(name))
            fail(where + "." + name, "not a PKCS#11 function");
        table.emplace(name, plan(value[name], where + "." + name));
    }
    return table;
}

p11::CK_VERSION version(const std::string& written, const std::string& where)
{
    const auto decimal = [&](const std::string& part) {
        // The length check runs before stoul, so the number cannot overflow; parts longer than
        // three digits such as "0255" are rejected, and so are parts with no digits or above 255.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos
            || std::stoul(part) > 255)
            fail(where, "\"" + written + "\" is not major.minor, each 0 to 255");
        return static_cast<p11::CK_BYTE>(std::stoul(part));
    };
    const auto dot = written.find('.');
    if (dot == std::string::npos)
        fail(where, "\"" + written + "\" is not major.minor, each 0 to 255");
    // Only the first dot splits, so "1.2.3" leaves "2.3" as the minor part, and that part then
    // fails the digit check.
    return {decimal(written.substr(0, dot)), decimal(written.substr(dot + 1))};
}

p11::CK_FLAGS tokenFlags(const Json::Value& value, const std::string& where)
{
    // A scalar is a raw mask; an array lists flag names that are ORed together, so an empty array
    // gives 0.
    if (!value.isArray())
        return number(value, where);
    static const std::map<std::string, p11::CK_FLAGS, std::less<>> byName {
        {"CKF_USER_PIN_COUNT_LOW", p11::CKF_USER_PIN_COUNT_LOW},
        {"CKF_USER_PIN_FINAL_TRY", p11::CKF_USER_PIN_FINAL_TRY},
        {"CKF_USER_PIN_LOCKED", p11::CKF_USER_PIN_LOCKED},
        {"CKF_USER_PIN_TO_BE_CHANGED", p11::CKF_USER_PIN_TO_BE_CHANGED},
        {"CKF_WRITE_PROTECTED", p11::CKF_WRITE_PROTECTED},
        {"CKF_PROTECTED_AUTHENTICATION_PATH", p11::CKF_PROTECTED_AUTHENTICATION_PATH},
        {"CKF_ERROR_STATE", p11::CKF_ERROR_STATE},
    };
    p11::CK_FLAGS flags = 0;
    for (const auto& item : value) {
        const std::string name = sim::textValue(item, where);
        const auto found = byName.find(name);
        // An unknown name fails instead of being ignored.
        if (found == byName.end())
            fail(where, "unknown flag \"" + name + "\"");
        flags |= found->second;
    }
    return flags;
}

p11::CK_OBJECT_CLASS objectClass(const Json::Value& value, const std::string& where)
{
    static const std::map<std::string, p11::CK_OBJECT_CLASS, std::less<>> byName {
        {"data", p11::CKO_DATA},
        {"certificate", p11::CKO_CERTIFICATE},
        {"public_key", p11::CKO_PUBLIC_KEY},
        {"private_key", p11::CKO_PRIVATE_KEY},
        {"secret_key", p11::CKO_SECRET_KEY},
    };
    // A known class name maps to its constant, and anything else goes through number, so 3 or
    // "0x3" are accepted while an unknown name ends in a not-a-number error.
    if (value.isString())
        if (const auto found = byName.find(value.asString()); found != byName.end())
            return found->second;
    return number(value, where);
}

// The value is given as hexadecimal, text or a file; "size" repeats it (or zero bytes) to that length.
Bytes fileBytes(const std::string& path, const std::string& where)
{
    // Binary mode keeps the file's bytes exactly as they are.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(where, "cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes objectValue(JsonObject& object)
{
    const Json::Value* hex = object.find("value_hex");
    const std::optional<std::string> text = object.optionalText("value_text");
    const std::optional<std::string> file = object.optionalText("value_file");
    // The three presence tests add up as 0 or 1 each, so a total above 1 means two sources were
    // given; with none, the value stays empty.
    if ((hex != nullptr) + text.has_value() + file.has_value() > 1)
        fail(object.where("value_hex"), "give only one of value_hex, value_text and value_file");
    Bytes value;
    if (hex != nullptr)
        value = hexBytes(*hex, object.where("value_hex"));
    if (text)
        value.assign(text->begin(), text->end());
    if (file)
        value = fileBytes(*file, object.where("value_file"));
    // The allowed size range is 0 to 16 MiB.
    const std::optional<long long> size = object.optionalInteger("size", 0, 16 * 1024 * 1024);
    if (!size)
        return value;
    Bytes sized(static_cast<std::size_t>(*size), 0);
    // The source repeats cyclically and is cut to length, so "ab" with size 5 gives a b a b a;
    // with no source the result is size zero bytes, and size 0 gives an empty value even when a
    // source is given.
    for (std::size_t i = 0; i < sized.size() && !value.empty(); ++i)
        sized[i] = value[i % value.size()];
    return sized;
}

ObjectConfig object(const Json::Value& value, const std::string& where, CK_ULONG& nextHandle)
{
    JsonObject object(value, where);
    ObjectConfig config;
    if (const Json::Value* member = object.find("class"))
        config.objectClass = objectClass(*member, object.where("class"));
    config.label = object.text("label", "");
    // Only private keys default to private, and an explicit "private" member overrides that.
    config.isPrivate = object.flag("private", config.objectClass == p11::CKO_PRIVATE_KEY);
    if (const Json::Value* member = object.find("id_hex"))
        config.id = hexBytes(*member, object.where("id_hex"));
    config.value = objectValue(object);
    const Json::Value* signature = object.find("signature_hex");
    // Without signature_hex, C_Sign answers with defaultSignatureSize copies of
    // defaultSignatureByte.
    config.signature = signature != nullptr ? hexBytes(*signature, object.where("signature_hex"))
                                            : Bytes(defaultSignatureSize, defaultSignatureByte);
    if (const std::optional<std::string> keyFile = object.optionalText("signature_key_file")) {
        const Bytes pem = fileBytes(*keyFile, object.where("signature_key_file"));
        config.signingKeyPem.assign(pem.begin(), pem.end());
    }
    const Json::Value* handle = object.find("handle");
    // A written handle is used as given and leaves the counter alone; otherwise the object takes
    // the counter's current value and the counter moves on, so the first implicit object in the
    // scenario gets 1.
    config.handle = handle != nullptr ? number(*handle, object.where("handle")) : nextHandle++;
    object.finish();
    return config;
}

TokenConfig token(
    const Json::Value& value, const std::string& where, const std::string& defaultSerial, CK_ULONG& nextHandle)
{
    JsonObject token(value, where);
    TokenConfig config;
    config.label = token.text("label", "");
    config.pin = token.optionalText("pin");
    const Json::Value* flags = token.find("flags");
    // Scenario flags can only be added to defaultTokenFlags, never removed from them.
    config.flags = defaultTokenFlags | (flags != nullptr ? tokenFlags(*flags, token.where("flags")) : 0);
    config.manufacturer = token.text("manufacturer", "Kavo test");
    config.model = token.text("model", "fault token");
    // The default serial is the slot id as text, handed in by slot.
    config.serial = token.text("serial", defaultSerial);
    if (const Json::Value* objects = token.find("objects")) {
        if (!objects->isArray())
            fail(token.where("objects"), "an array is expected");
        for (Json::ArrayIndex i = 0; i < objects->size(); ++i)
            config.objects.push_back(
                object((*objects)[i], token.where("objects") + "[" + std::to_string(i) + "]", nextHandle));
    }
    token.finish();
    return config;
}

SlotConfig slot(const Json::Value& value, const std::string& where, std::size_t index, CK_ULONG& nextHandle)
{
    JsonObject slot(value, where);
    SlotConfig config;
    const Json::Value* id = slot.find("id");
    // Without a written id, the slot at index 0 gets id 1, index 1 gets id 2, and so on;
    // duplicates are caught in parseScenario.
    config.id = id != nullptr ? number(*id, slot.where("id")) : index + 1;
    config.description = slot.text("description", "Fault reader " + std::to_string(config.id));
    config.manufacturer = slot.text("manufacturer", "Kavo test");
    if (const Json::Value* member = slot.find("token"))
        config.token = token(*member, slot.where("token"), std::to_string(config.id), nextHandle);
    if (const Json::Value* member = slot.find("rv"))
        config.injections = injections(*member, slot.where("rv"));
    config.presenceFile = slot.optionalText("presence_file");
    config.pullAt = slot.optionalText("pull_at");
    // pull_at must name a Cryptoki function and needs a presence_file, because pulling the card
    // means removing that file.
    if (config.pullAt && !isCryptokiFunction(*config.pullAt))
        fail(slot.where("pull_at"), "not a function of the list: " + *config.pullAt);
    if (config.pullAt && !config.presenceFile)
        fail(slot.where("pull_at"), "needs a presence_file to take the card out of");
    slot.finish();
    return config;
}

} // namespace

Scenario parseScenario(const Json::Value& root)
{
    // Paths start at "scenario", so errors read like scenario.slots[1].token.flags.
    JsonObject top(root, "scenario");
    Scenario scenario;
    if (const auto written = top.optionalText("library_version"))
        scenario.libraryVersion = version(*written, top.where("library_version"));
    scenario.manufacturer = top.text("manufacturer", "Kavo test");
    scenario.libraryDescription = top.text("library_description", "PKCS#11 fault module");
    if (const Json::Value* member = top.find("rv"))
        scenario.injections = injections(*member, top.where("rv"));

    // A single counter for the whole scenario numbers implicit object handles consecutively across
    // every slot, starting at 1.
    CK_ULONG nextHandle = 1;
    std::set<p11::CK_SLOT_ID> ids;
    if (const Json::Value* slots = top.find("slots")) {
        if (!slots->isArray())
            fail(top.where("slots"), "an array is expected");
        for (Json::ArrayIndex i = 0; i < slots->size(); ++i) {
            const std::string where = top.where("slots") + "[" + std::to_string(i) + "]";
            scenario.slots.push_back(slot((*slots)[i], where, i, nextHandle));
            // The check runs after the slot is parsed, so a repeat is caught whether the id was
            // written or came from the index.
            if (!ids.insert(scenario.slots.back().id).second)
                fail(where + ".id", "slot identifier used twice");
        }
    }
    top.finish();
    return scenario;
}

} // namespace pkcs11_fault

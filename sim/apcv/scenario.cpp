/*
 * Turns a scenario JSON value into a Scenario for the virtual apCV card, and throws ScenarioError
 * carrying the member's location for anything out of range or malformed. Each text response goes
 * through hexBytes. A response must have at least one byte, and a status must have exactly two.
 * Members with no value in the JSON keep the defaults of the Scenario struct or of this file. Each
 * object parser calls finish() only after it has read every member it knows.
 */
#include "sim/apcv/scenario.h"

#include "sim/common/byte_data.h"
#include "sim/common/json_object.h"
#include "sim/common/scenario_error.h"

#include <limits>

namespace sim::apcv {

namespace {

// A contactless card as PC/SC readers present it, without historical bytes: T=1.
const Bytes kDefaultAtr = {0x3B, 0x80, 0x80, 0x01, 0x01};
// Upper bound, in milliseconds, for both insert_after_ms and reinsert_after_ms.
constexpr long long kMaxMs = 600000;

// Returns 0 to 15 for a hexadecimal digit of either case, and -1 for any other character so that
// callers can reject it.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gives none when the key is absent. A present key must hold hex text with at least one byte, so
// "90 00" gives {0x90, 0x00}, while "" or "  " throws.
std::optional<Bytes> optionalResponse(JsonObject& object, const std::string& key)
{
    const Json::Value* value = object.find(key);
    if (!value)
        return std::nullopt;
    Bytes response = hexBytes(textValue(*value, object.where(key)), object.where(key));
    if (response.empty())
        throw ScenarioError(object.where(key) + ": a response has at least one byte");
    return response;
}

// Two status bytes.
std::optional<Bytes> status(JsonObject& object, const std::string& key)
{
    // The size is checked only when the key is present: "9000" passes and "6B" throws.
    auto bytes = optionalResponse(object, key);
    if (bytes && bytes->size() != 2)
        throw ScenarioError(object.where(key) + ": two status bytes are expected");
    return bytes;
}

// Builds one forced READ BINARY answer. The offset is required, Ne is optional, the response is
// required, and count defaults to -1, whose meaning belongs to Countdown.
ForcedRead parseRead(const Json::Value& value, const std::string& where)
{
    JsonObject object(value, where);
    ForcedRead read;
    // Offset range 0 to 0x7FFF, the same bound that limits the file size in parseScenario.
    read.offset = static_cast<unsigned>(object.requiredInteger("offset", 0, 0x7FFF));
    if (const auto expected = object.optionalInteger("expected", 1, 256))
        read.expected = static_cast<unsigned>(*expected);
    const auto response = optionalResponse(object, "response");
    // optionalResponse accepts an absent key, so a read without a response is rejected here.
    if (!response)
        throw ScenarioError(object.where("response") + ": missing");
    read.response = *response;
    read.countdown.remaining = object.integer("count", -1, -1, std::numeric_limits<long long>::max());
    object.finish();
    return read;
}

// An absent read_binary gives no forced reads. Each element's error location is the member's
// location with "[i]" appended.
std::vector<ForcedRead> parseReads(JsonObject& root)
{
    std::vector<ForcedRead> reads;
    const Json::Value* member = root.find("read_binary");
    if (!member)
        return reads;
    if (!member->isArray())
        throw ScenarioError(root.where("read_binary") + ": an array is expected");
    for (Json::ArrayIndex i = 0; i < member->size(); ++i)
        reads.push_back(parseRead((*member)[i], root.where("read_binary") + "[" + std::to_string(i) + "]"));
    return reads;
}

// The min and max passed in keep the value within unsigned range before the narrowing cast.
std::optional<unsigned> optionalCount(JsonObject& root, const std::string& key, long long min, long long max)
{
    const auto value = root.optionalInteger(key, min, max);
    return value ? std::optional<unsigned>(static_cast<unsigned>(*value)) : std::nullopt;
}

} // namespace

// Skips only spaces, even between the two digits of one byte, so "6 A82" gives {0x6A, 0x82}, while
// a tab throws. `high` holds the first digit of a pair until its second arrives. Empty text gives
// no bytes.
Bytes hexBytes(const std::string& text, const std::string& where)
{
    Bytes bytes;
    int high = -1;
    for (const char c : text) {
        if (c == ' ')
            continue;
        const int digit = hexDigit(c);
        if (digit < 0)
            throw ScenarioError(where + ": hexadecimal digits expected");
        if (high < 0) {
            high = digit;
        } else {
            // For example, digits 'A' then '2' give 10*16+2 = 0xA2.
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    // A leftover half byte, as in "6A8", is an error rather than being dropped.
    if (high >= 0)
        throw ScenarioError(where + ": odd number of hexadecimal digits");
    return bytes;
}

// Uppercase digits with no separators, so {0x6B, 0x00} gives "6B00", which hexBytes reads back
// unchanged.
std::string hexText(const Bytes& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const auto byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

Scenario parseScenario(const Json::Value& value)
{
    JsonObject root(value, "scenario");
    Scenario scenario;
    scenario.atr = optionalResponse(root, "atr").value_or(kDefaultAtr);
    if (const Json::Value* file = root.find("file"))
        scenario.file = bytesFrom(*file, root.where("file"));
    // 0x7FFF + 256 = 33023: a read at the highest offset with Ne 256 ends at byte 33022, so any
    // longer file has bytes no read could reach.
    if (scenario.file.size() > 0x7FFF + 256)
        throw ScenarioError(root.where("file") + ": larger than READ BINARY can address");
    scenario.selectApplication = optionalResponse(root, "select_application");
    scenario.selectFile = optionalResponse(root, "select_file");
    // When absent, the struct's own defaults (90 00 and 6B 00) stay in place.
    scenario.shortReadStatus = status(root, "short_read_status").value_or(scenario.shortReadStatus);
    scenario.pastEndStatus = status(root, "past_end_status").value_or(scenario.pastEndStatus);
    scenario.fileControlInformation = root.flag("file_control_information", false);
    scenario.reads = parseReads(root);
    scenario.insertAfterMs = static_cast<unsigned>(root.integer("insert_after_ms", 0, 0, kMaxMs));
    // At least one read, so the first insertion cannot end before any READ BINARY.
    scenario.removeAfterReads = optionalCount(root, "remove_after_reads", 1, std::numeric_limits<int>::max());
    scenario.reinsertAfterMs = optionalCount(root, "reinsert_after_ms", 0, kMaxMs);
    // Called after every member has been read.
    root.finish();
    return scenario;
}

} // namespace sim::apcv

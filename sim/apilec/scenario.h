#pragma once
// The environment the simulated reader library shows: readers, their cards, dictionary, information
// block and forced failures, as read from a scenario file (format in sim/README.md).

#include "sim/apilec/result.h"
#include "sim/common/countdown.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim::apilec {

enum class CardKind { Cps, Vitale };

struct CpsData {
    std::string civility;           // padded to its field width
    std::string holderName;         // padded to its field width
    std::optional<std::string> pin; // none: any code is accepted
    Result pinError;
    std::string validityDate;
    std::string appId;
    char cardType = '0';
    char presentPinCode = '3';
    char category = '0';
};

struct VitaleRead {
    std::string bytes;
    std::optional<std::uint16_t> warning; // error code delivered with return code 104
};

struct VitaleData {
    VitaleRead reading;
    VitaleRead identification;
};

struct Card {
    CardKind kind = CardKind::Vitale;
    // Insertion succeeds when the card is not absent and its delay does not exceed the caller's
    // time-out; removal likewise. Time-outs are compared, never waited for.
    bool absent = false;
    long long insertionDelay = 0;
    bool notRemoved = false;
    long long removalDelay = 0;
    Result timeoutError;
    std::uint16_t state = 0;
    CpsData cps;
    VitaleData vitale;
};

struct Reader {
    std::string name;
    std::uint16_t type = 0;
    bool listed = true; // false: a GALSS reader, reachable by name but not listed
    std::optional<Card> card;
};

struct DictionaryEntry {
    std::uint16_t number = 0;
    std::string text1;
    std::string text2;
    std::string label;
};

struct ForcedFailure {
    Result result;
    std::optional<char> presentPinCode; // Lec_ControleCPS only
    Countdown countdown;
};

struct Scenario {
    std::uint16_t firstSession = 1;
    std::vector<Reader> readers;
    std::vector<DictionaryEntry> dictionary;
    std::string information;
    std::map<std::string, ForcedFailure> failures;
};

// Throws ScenarioError naming the faulty member.
Scenario parseScenario(const Json::Value& root);

} // namespace sim::apilec

#pragma once
// The environment the simulated MICA library shows: its version, the Vitale card in each reader resource
// and forced return codes, as read from a scenario file (format in sim/README.md).

#include "sim/common/countdown.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>

namespace sim::mica {

struct VitaleCard {
    std::string serial;
    unsigned char state = 0; // state reported when this card is the one asked for
};

struct ForcedCode {
    std::uint16_t code = 0;
    Countdown countdown;
};

struct Scenario {
    std::string version = "01.00.00";
    std::map<std::string, VitaleCard> cards; // by reader resource; a resource not listed has no card
    std::map<std::string, ForcedCode> codes; // by entry point
};

// Throws ScenarioError naming the faulty member.
Scenario parseScenario(const Json::Value& root);

} // namespace sim::mica

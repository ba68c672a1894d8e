#pragma once
// Behaviour of the simulated MICA library over one scenario; the C entry points add tracing and forced
// return codes.

#include "sim/mica/scenario.h"

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace sim::mica {

// MICA codes the simulator answers by itself.
inline constexpr std::uint16_t kInternalError = 0xA00E;       // also: invalid scenario
inline constexpr std::uint16_t kBadParameter = 0xA122;        // a null argument
inline constexpr std::uint16_t kBadVersionParameter = 0xA123; // a null version buffer

class MicaLibrary {
public:
    // Throws ScenarioError when the scenario is invalid.
    explicit MicaLibrary(const Json::Value& scenario);

    // The return code the scenario forces on this call of `entryPoint`, if any (consumes one use of it).
    std::optional<std::uint16_t> forcedCode(const std::string& entryPoint);

    std::uint16_t init() const { return 0; }
    std::uint16_t terminer() const { return 0; }
    std::uint16_t lireVersion(char* version) const;
    std::uint16_t controlePresence(const char* resource, char* serial, unsigned char* state) const;
    std::uint16_t signature(const char* resource, const unsigned char* data, unsigned char* signature,
                            std::uint32_t* signatureLength) const;

private:
    Scenario scenario_;
};

} // namespace sim::mica

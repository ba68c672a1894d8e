#pragma once
// The token landscape and the injected faults a test asks for, read from a JSON scenario file.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "crypto/pkcs11_types.h"

namespace pkcs11_fault {

namespace p11 = crypto::pkcs11;

using Bytes = std::vector<unsigned char>;

// One injected answer: the return value, and whether the function first does its own work (so that a
// "success-like" value such as 0x191 or 0x10000 leaves the module in the state the caller expects).
struct Injection {
    p11::CK_RV rv = p11::CKR_OK;
    bool perform = false;
};

// The answers a function gives on successive calls: the same one every time, or one per call in order
// (an empty answer lets that call through), after which the function behaves normally again.
class InjectionPlan {
public:
    static InjectionPlan always(Injection answer);
    static InjectionPlan sequence(std::vector<std::optional<Injection>> answers);

    std::optional<Injection> next();

private:
    std::vector<std::optional<Injection>> answers_;
    bool repeat_ = false;
    std::size_t used_ = 0;
};

// Keyed by function name ("C_Login").
using InjectionTable = std::map<std::string, InjectionPlan, std::less<>>;

struct ObjectConfig {
    p11::CK_OBJECT_HANDLE handle = 0;
    p11::CK_OBJECT_CLASS objectClass = p11::CKO_DATA;
    bool isPrivate = false;
    std::string label;
    Bytes id;
    Bytes value;
    Bytes signature;           // what C_Sign answers with this key
    std::string signingKeyPem; // when set, C_Sign signs with this private key instead
};

struct TokenConfig {
    std::string label;
    std::optional<std::string> pin; // none: every PIN is accepted
    p11::CK_FLAGS flags = 0;
    std::string manufacturer;
    std::string model;
    std::string serial;
    std::vector<ObjectConfig> objects;
};

struct SlotConfig {
    p11::CK_SLOT_ID id = 0;
    std::string description;
    std::string manufacturer;
    std::optional<TokenConfig> token; // none: empty reader
    InjectionTable injections; // for calls on this slot or its sessions
    // The card is in the reader while this file exists; its content names the insertion, so that a card
    // taken out and put back between two calls is seen (the test writes another content).
    std::optional<std::string> presenceFile;
    // The card is taken out (the presence file removed) at the first call of this function on the slot.
    std::optional<std::string> pullAt;
};

struct Scenario {
    p11::CK_VERSION libraryVersion {1, 0};
    std::string manufacturer;
    std::string libraryDescription;
    std::vector<SlotConfig> slots;
    InjectionTable injections;
};

// Token flags every scenario token has, to which the scenario's own flags are added.
inline constexpr p11::CK_FLAGS defaultTokenFlags
    = p11::CKF_RNG | p11::CKF_LOGIN_REQUIRED | p11::CKF_USER_PIN_INITIALIZED | p11::CKF_TOKEN_INITIALIZED;

// Bytes C_Sign answers when a key names no signature of its own.
inline constexpr std::size_t defaultSignatureSize = 256;
inline constexpr unsigned char defaultSignatureByte = 0xA5;

// Builds a scenario from the scenario file's JSON root. Throws sim::ScenarioError naming the faulty member.
Scenario parseScenario(const Json::Value& root);

} // namespace pkcs11_fault

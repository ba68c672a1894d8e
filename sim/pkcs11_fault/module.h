#pragma once
// The module's behaviour behind the C boundary: the scenario's slots and tokens, sessions, login state,
// searches and signing, with the return values a real module gives. Injected faults are looked up here
// but applied by the boundary. One object per scenario; not thread-safe: the boundary serialises calls.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pkcs11_fault/scenario.h"

namespace pkcs11_fault {

class Module {
public:
    // Throws sim::ScenarioError when the scenario file's content is not a valid scenario.
    explicit Module(const Json::Value& scenario) : scenario_(parseScenario(scenario)) { }

    // The slot a call concerns: the slot itself, or the slot of a session; none when unknown.
    std::optional<p11::CK_SLOT_ID> slotOfSession(p11::CK_SESSION_HANDLE session) const;
    // The injected answer for this call of the function, from the slot's table when it names the
    // function, otherwise from the scenario's own table.
    std::optional<Injection> nextInjection(std::string_view function, std::optional<p11::CK_SLOT_ID> slot);

    // Every function but C_Initialize and C_GetFunctionList needs an initialised module.
    bool initialized() const
    {
        return initialized_;
    }

    p11::CK_RV initialize(const p11::CK_C_INITIALIZE_ARGS* args);
    p11::CK_RV finalize(const void* reserved);
    p11::CK_RV info(p11::CK_INFO* out) const;
    p11::CK_RV slotList(bool tokenPresent, p11::CK_SLOT_ID* list, p11::CK_ULONG* count) const;
    p11::CK_RV slotInfo(p11::CK_SLOT_ID slot, p11::CK_SLOT_INFO* out) const;
    p11::CK_RV tokenInfo(p11::CK_SLOT_ID slot, p11::CK_TOKEN_INFO* out) const;
    p11::CK_RV mechanismList(p11::CK_SLOT_ID slot, p11::CK_MECHANISM_TYPE* list, p11::CK_ULONG* count) const;
    p11::CK_RV mechanismInfo(p11::CK_SLOT_ID slot, p11::CK_MECHANISM_TYPE type, p11::CK_MECHANISM_INFO* out) const;

    // A card taken out of its reader: the sessions opened on it are gone and so is the login; calls on them
    // answer CKR_DEVICE_REMOVED while the reader is empty, CKR_SESSION_HANDLE_INVALID once a card is back.
    // Looked at before every call.
    void notePresence();
    // Takes the card out when this call is the one the slot's scenario names; true when it did.
    bool pull(std::string_view function, p11::CK_SLOT_ID slot);
    // The answer to a call on a session of a card taken out; none for any other session.
    std::optional<p11::CK_RV> removedCardAnswer(p11::CK_SESSION_HANDLE session) const;

    p11::CK_RV openSession(p11::CK_SLOT_ID slot, p11::CK_FLAGS flags, p11::CK_SESSION_HANDLE* out);
    p11::CK_RV closeSession(p11::CK_SESSION_HANDLE session);
    p11::CK_RV closeAllSessions(p11::CK_SLOT_ID slot);
    p11::CK_RV sessionInfo(p11::CK_SESSION_HANDLE session, p11::CK_SESSION_INFO* out) const;
    p11::CK_RV login(p11::CK_SESSION_HANDLE session, p11::CK_USER_TYPE user, std::string_view pin);
    p11::CK_RV logout(p11::CK_SESSION_HANDLE session);

    p11::CK_RV findObjectsInit(
        p11::CK_SESSION_HANDLE session, const p11::CK_ATTRIBUTE* attributes, p11::CK_ULONG count);
    p11::CK_RV findObjects(
        p11::CK_SESSION_HANDLE session, p11::CK_OBJECT_HANDLE* out, p11::CK_ULONG room, p11::CK_ULONG* found);
    p11::CK_RV findObjectsFinal(p11::CK_SESSION_HANDLE session);
    p11::CK_RV attributeValue(p11::CK_SESSION_HANDLE session, p11::CK_OBJECT_HANDLE object,
        p11::CK_ATTRIBUTE* attributes, p11::CK_ULONG count) const;
    p11::CK_RV signInit(p11::CK_SESSION_HANDLE session, const p11::CK_MECHANISM* mechanism, p11::CK_OBJECT_HANDLE key);
    p11::CK_RV sign(p11::CK_SESSION_HANDLE session, const Bytes& data, p11::CK_BYTE* signature, p11::CK_ULONG* length);

private:
    struct Session {
        p11::CK_SLOT_ID slot = 0;
        p11::CK_FLAGS flags = 0;
        std::optional<std::vector<p11::CK_OBJECT_HANDLE>> search; // handles not yet handed out
        const ObjectConfig* signingKey = nullptr;
        p11::CK_MECHANISM_TYPE signingMechanism = 0;
    };

    const SlotConfig* findSlot(p11::CK_SLOT_ID slot) const;
    // A token in the slot, and in the reader when the slot has a presence file.
    static bool cardIn(const SlotConfig& slot);
    // The slot's configuration; CKR_SLOT_ID_INVALID for an unknown slot, CKR_TOKEN_NOT_PRESENT without a card.
    p11::CK_RV slotWithCard(p11::CK_SLOT_ID slot, const SlotConfig*& config) const;
    SlotConfig* findSlot(p11::CK_SLOT_ID slot);
    const Session* findSession(p11::CK_SESSION_HANDLE session) const;
    Session* findSession(p11::CK_SESSION_HANDLE session);
    // The token object the session may see (private ones only once logged in), or null.
    const ObjectConfig* visibleObject(const Session& session, p11::CK_OBJECT_HANDLE handle) const;
    bool isVisible(const Session& session, const ObjectConfig& object) const;
    void dropSessionsOf(p11::CK_SLOT_ID slot);
    // The sessions of the slot's card are those of a card taken out.
    void takeOut(p11::CK_SLOT_ID slot);

    Scenario scenario_;
    bool initialized_ = false;
    std::map<p11::CK_SESSION_HANDLE, Session> sessions_;
    std::set<p11::CK_SLOT_ID> loggedIn_;
    std::map<p11::CK_SESSION_HANDLE, p11::CK_SLOT_ID> removed_; // sessions of cards taken out
    std::set<p11::CK_SLOT_ID> pulled_;
    std::map<p11::CK_SLOT_ID, std::string> insertions_; // the presence file's content last seen
    p11::CK_SESSION_HANDLE nextSession_ = 1;
};

} // namespace pkcs11_fault

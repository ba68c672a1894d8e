/*
 * Plays a Cryptoki module over a parsed scenario, answering each call with the return value a real
 * module would give. Slots and tokens come from the scenario, and a slot's card counts as present
 * only while its presence file exists. Sessions sit in a map under handles that keep rising. Login
 * is kept per slot, so every session on that slot shares it. Each session holds its own search and
 * signing state. When a card is pulled or swapped, its sessions move into removed_ so that later
 * calls on them can get the removed-card answer.
 */
#include "sim/pkcs11_fault/module.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "sim/pkcs11_fault/objects.h"
#include "sim/pkcs11_fault/real_signature.h"

namespace pkcs11_fault {
namespace {

using namespace crypto::pkcs11;

// Cryptoki text fields are blank-padded and not terminated.
template <std::size_t N> void pad(CK_UTF8CHAR (&field)[N], std::string_view text)
{
    // Blank-fills first, then copies at most N bytes. With N=32, a 40-character text keeps only
    // its first 32 bytes, and an empty text leaves the field all blanks.
    std::memset(field, ' ', N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

bool isSigningMechanism(CK_MECHANISM_TYPE type)
{
    // These are the same two mechanisms that mechanismList offers, so mechanismInfo and signInit
    // accept exactly what is advertised.
    return type == CKM_SHA256_RSA_PKCS || type == CKM_RSA_PKCS;
}

} // namespace

std::optional<CK_SLOT_ID> Module::slotOfSession(CK_SESSION_HANDLE session) const
{
    const Session* found = findSession(session);
    return found == nullptr ? std::nullopt : std::optional(found->slot);
}

std::optional<Injection> Module::nextInjection(std::string_view function, std::optional<CK_SLOT_ID> slot)
{
    // When the slot's table names the function, that plan alone answers, even once it is
    // exhausted, and the scenario's table is not consulted. Every lookup advances the plan it
    // hits.
    if (SlotConfig* config = slot ? findSlot(*slot) : nullptr) {
        if (const auto plan = config->injections.find(function); plan != config->injections.end())
            return plan->second.next();
    }
    if (const auto plan = scenario_.injections.find(function); plan != scenario_.injections.end())
        return plan->second.next();
    return std::nullopt;
}

CK_RV Module::initialize(const CK_C_INITIALIZE_ARGS* args)
{
    if (initialized_)
        return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    // Null args are allowed. Only a non-null pReserved is rejected.
    if (args != nullptr && args->pReserved != nullptr)
        return CKR_ARGUMENTS_BAD;
    initialized_ = true;
    return CKR_OK;
}

CK_RV Module::finalize(const void* reserved)
{
    if (reserved != nullptr)
        return CKR_ARGUMENTS_BAD;
    // pulled_, insertions_ and nextSession_ survive finalize. A slot already pulled is never
    // pulled again, and handles keep rising after a new initialize.
    sessions_.clear();
    loggedIn_.clear();
    removed_.clear();
    initialized_ = false;
    return CKR_OK;
}

CK_RV Module::info(CK_INFO* out) const
{
    if (out == nullptr)
        return CKR_ARGUMENTS_BAD;
    *out = CK_INFO {};
    out->cryptokiVersion = {2, 40};
    pad(out->manufacturerID, scenario_.manufacturer);
    pad(out->libraryDescription, scenario_.libraryDescription);
    out->libraryVersion = scenario_.libraryVersion;
    return CKR_OK;
}

CK_RV Module::slotList(bool tokenPresent, CK_SLOT_ID* list, CK_ULONG* count) const
{
    if (count == nullptr)
        return CKR_ARGUMENTS_BAD;
    // With tokenPresent set, slots whose cardIn is false are left out. Example: three slots, one
    // with its presence file missing, gives two ids.
    std::vector<CK_SLOT_ID> ids;
    for (const auto& slot : scenario_.slots)
        if (!tokenPresent || cardIn(slot))
            ids.push_back(slot.id);
    if (list == nullptr) {
        *count = ids.size();
        return CKR_OK;
    }
    // Two-call convention: a null list only reports the size. A short buffer gets the needed size
    // back with CKR_BUFFER_TOO_SMALL, e.g. *count=1 for three slots becomes 3.
    if (*count < ids.size()) {
        *count = ids.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(ids.begin(), ids.end(), list);
    *count = ids.size();
    return CKR_OK;
}

CK_RV Module::slotInfo(CK_SLOT_ID slot, CK_SLOT_INFO* out) const
{
    const SlotConfig* config = findSlot(slot);
    if (config == nullptr)
        return CKR_SLOT_ID_INVALID;
    if (out == nullptr)
        return CKR_ARGUMENTS_BAD;
    *out = CK_SLOT_INFO {};
    pad(out->slotDescription, config->description);
    pad(out->manufacturerID, config->manufacturer);
    out->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT | (cardIn(*config) ? CKF_TOKEN_PRESENT : 0);
    out->hardwareVersion = {1, 0};
    out->firmwareVersion = {1, 0};
    return CKR_OK;
}

CK_RV Module::tokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* out) const
{
    const SlotConfig* config = nullptr;
    if (const CK_RV rv = slotWithCard(slot, config); rv != CKR_OK)
        return rv;
    if (out == nullptr)
        return CKR_ARGUMENTS_BAD;
    // slotWithCard returned CKR_OK, so cardIn saw a configured token here.
    const TokenConfig& token = *config->token;
    *out = CK_TOKEN_INFO {};
    pad(out->label, token.label);
    pad(out->manufacturerID, token.manufacturer);
    pad(out->model, token.model);
    pad(out->serialNumber, token.serial);
    out->flags = token.flags;
    out->ulMaxSessionCount = 0; // no limit
    out->ulMaxRwSessionCount = 0;
    // Session counts are derived from the live sessions of this slot, so they drop as soon as
    // sessions close or a card is taken out.
    for (const auto& [handle, session] : sessions_) {
        if (session.slot != slot)
            continue;
        ++out->ulSessionCount;
        if ((session.flags & CKF_RW_SESSION) != 0)
            ++out->ulRwSessionCount;
    }
    out->ulMaxPinLen = 8;
    out->ulMinPinLen = 4;
    out->ulTotalPublicMemory = CK_UNAVAILABLE_INFORMATION;
    out->ulFreePublicMemory = CK_UNAVAILABLE_INFORMATION;
    out->ulTotalPrivateMemory = CK_UNAVAILABLE_INFORMATION;
    out->ulFreePrivateMemory = CK_UNAVAILABLE_INFORMATION;
    out->hardwareVersion = {1, 0};
    out->firmwareVersion = {1, 0};
    pad(out->utcTime, "");
    return CKR_OK;
}

CK_RV Module::mechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE* list, CK_ULONG* count) const
{
    const SlotConfig* config = nullptr;
    if (const CK_RV rv = slotWithCard(slot, config); rv != CKR_OK)
        return rv;
    if (count == nullptr)
        return CKR_ARGUMENTS_BAD;
    constexpr CK_MECHANISM_TYPE offered[] = {CKM_RSA_PKCS, CKM_SHA256_RSA_PKCS};
    // The caller's room is read before *count is overwritten with the needed size of 2, which is
    // reported on both the size query and CKR_BUFFER_TOO_SMALL.
    const CK_ULONG room = *count;
    *count = std::size(offered);
    if (list == nullptr)
        return CKR_OK;
    if (room < std::size(offered))
        return CKR_BUFFER_TOO_SMALL;
    std::copy(std::begin(offered), std::end(offered), list);
    return CKR_OK;
}

CK_RV Module::mechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO* out) const
{
    const SlotConfig* config = nullptr;
    if (const CK_RV rv = slotWithCard(slot, config); rv != CKR_OK)
        return rv;
    if (!isSigningMechanism(type))
        return CKR_MECHANISM_INVALID;
    if (out == nullptr)
        return CKR_ARGUMENTS_BAD;
    *out = CK_MECHANISM_INFO {1024, 4096, CKF_SIGN};
    return CKR_OK;
}

CK_RV Module::slotWithCard(CK_SLOT_ID slot, const SlotConfig*& config) const
{
    config = findSlot(slot);
    if (config == nullptr)
        return CKR_SLOT_ID_INVALID;
    // An unknown slot gives CKR_SLOT_ID_INVALID, which is checked before the card; a known slot
    // without a card gives CKR_TOKEN_NOT_PRESENT.
    return cardIn(*config) ? CKR_OK : CKR_TOKEN_NOT_PRESENT;
}

bool Module::cardIn(const SlotConfig& slot)
{
    std::error_code ignored;
    // exists() with an error_code returns false on a filesystem error, so an unreadable path
    // counts as no card.
    return slot.token && (!slot.presenceFile || std::filesystem::exists(*slot.presenceFile, ignored));
}

void Module::takeOut(CK_SLOT_ID slot)
{
    // Each session on the slot is erased and recorded under its handle in removed_, so later calls
    // on it get removedCardAnswer instead of a plain unknown handle.
    for (auto session = sessions_.begin(); session != sessions_.end();) {
        if (session->second.slot == slot) {
            removed_[session->first] = slot;
            session = sessions_.erase(session);
        } else {
            ++session;
        }
    }
    loggedIn_.erase(slot);
}

void Module::notePresence()
{
    for (const auto& slot : scenario_.slots) {
        if (!slot.presenceFile)
            continue;
        // A presence file that cannot be opened means the reader is empty: the slot's sessions are
        // taken out and its last content is forgotten, so the next insertion is recorded fresh
        // without taking anything out.
        std::ifstream in(*slot.presenceFile, std::ios::binary);
        if (!in) {
            takeOut(slot.id);
            insertions_.erase(slot.id);
            continue;
        }
        const std::string insertion{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto seen = insertions_.find(slot.id);
        // A changed content means a different insertion, e.g. "A" then "B", so sessions opened on
        // the earlier card are taken out. The first content seen is only recorded.
        if (seen != insertions_.end() && seen->second != insertion)
            takeOut(slot.id);
        insertions_[slot.id] = insertion;
    }
}

bool Module::pull(std::string_view function, CK_SLOT_ID slot)
{
    const SlotConfig* config = findSlot(slot);
    // A pull happens only on the function the slot names and at most once per slot, tracked in
    // pulled_, even across finalize.
    if (config == nullptr || !config->pullAt || *config->pullAt != function || pulled_.count(slot) != 0)
        return false;
    pulled_.insert(slot);
    std::error_code ignored;
    // Deleting the presence file and then running notePresence takes the slot's sessions out at
    // once, within the same call.
    std::filesystem::remove(*config->presenceFile, ignored);
    notePresence();
    return true;
}

std::optional<CK_RV> Module::removedCardAnswer(CK_SESSION_HANDLE session) const
{
    const auto found = removed_.find(session);
    if (found == removed_.end())
        return std::nullopt;
    const SlotConfig* config = findSlot(found->second);
    // The answer depends on the reader's state now, not at removal: CKR_DEVICE_REMOVED while it is
    // empty, and CKR_SESSION_HANDLE_INVALID after any card is back.
    return config != nullptr && cardIn(*config) ? CKR_SESSION_HANDLE_INVALID : CKR_DEVICE_REMOVED;
}

CK_RV Module::openSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_SESSION_HANDLE* out)
{
    const SlotConfig* config = nullptr;
    if (const CK_RV rv = slotWithCard(slot, config); rv != CKR_OK)
        return rv;
    if ((flags & CKF_SERIAL_SESSION) == 0)
        return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    if (out == nullptr)
        return CKR_ARGUMENTS_BAD;
    // Handles start at 1 and are never reused within this object, so a stale handle can never
    // reach a newer session.
    const CK_SESSION_HANDLE handle = nextSession_++;
    // A new session starts with no search, no signing key and mechanism 0.
    sessions_[handle] = Session {slot, flags, std::nullopt, nullptr};
    *out = handle;
    return CKR_OK;
}

CK_RV Module::closeSession(CK_SESSION_HANDLE session)
{
    const Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slot = found->slot;
    sessions_.erase(session);
    // Closing the application's last session on a token logs it out.
    if (std::none_of(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.second.slot == slot; }))
        loggedIn_.erase(slot);
    return CKR_OK;
}

CK_RV Module::closeAllSessions(CK_SLOT_ID slot)
{
    if (findSlot(slot) == nullptr)
        return CKR_SLOT_ID_INVALID;
    // Unlike takeOut, this does not record handles in removed_, so closed handles later answer
    // CKR_SESSION_HANDLE_INVALID.
    dropSessionsOf(slot);
    return CKR_OK;
}

CK_RV Module::sessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO* out) const
{
    const Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (out == nullptr)
        return CKR_ARGUMENTS_BAD;
    // Login is per slot, so every session on the slot reports user functions once any of them logs
    // in.
    const bool user = loggedIn_.count(found->slot) != 0;
    const bool rw = (found->flags & CKF_RW_SESSION) != 0;
    out->slotID = found->slot;
    out->state = rw ? (user ? CKS_RW_USER_FUNCTIONS : CKS_RW_PUBLIC_SESSION)
                    : (user ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION);
    out->flags = found->flags;
    out->ulDeviceError = 0;
    return CKR_OK;
}

CK_RV Module::login(CK_SESSION_HANDLE session, CK_USER_TYPE user, std::string_view pin)
{
    const Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // Only CKU_USER is supported, so a security officer or context-specific login is rejected
    // before the PIN is looked at.
    if (user != CKU_USER)
        return CKR_USER_TYPE_INVALID;
    if (loggedIn_.count(found->slot) != 0)
        return CKR_USER_ALREADY_LOGGED_IN;
    const TokenConfig& token = *findSlot(found->slot)->token;
    // A locked PIN is reported before the PIN is compared. A token with no configured PIN accepts
    // any PIN.
    if ((token.flags & CKF_USER_PIN_LOCKED) != 0)
        return CKR_PIN_LOCKED;
    if (token.pin && *token.pin != pin)
        return CKR_PIN_INCORRECT;
    loggedIn_.insert(found->slot);
    return CKR_OK;
}

CK_RV Module::logout(CK_SESSION_HANDLE session)
{
    const Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // Erasing returns 0 when the slot was not logged in, and that case is reported as
    // CKR_USER_NOT_LOGGED_IN.
    if (loggedIn_.erase(found->slot) == 0)
        return CKR_USER_NOT_LOGGED_IN;
    return CKR_OK;
}

CK_RV Module::findObjectsInit(CK_SESSION_HANDLE session, const CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // One search per session. A second init before findObjectsFinal fails and leaves the running
    // search untouched.
    if (found->search)
        return CKR_OPERATION_ACTIVE;
    if (const CK_RV rv = checkTemplate(attributes, count); rv != CKR_OK)
        return rv;
    std::vector<CK_OBJECT_HANDLE> handles;
    // The matching handles are fixed at init. Private objects are left out unless the slot is
    // logged in, and a later login does not add them to this search.
    for (const auto& object : findSlot(found->slot)->token->objects)
        if (isVisible(*found, object) && matchesTemplate(object, attributes, count))
            handles.push_back(object.handle);
    found->search = std::move(handles);
    return CKR_OK;
}

CK_RV Module::findObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* out, CK_ULONG room, CK_ULONG* found)
{
    Session* current = findSession(session);
    if (current == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (!current->search)
        return CKR_OPERATION_NOT_INITIALIZED;
    if (out == nullptr || found == nullptr)
        return CKR_ARGUMENTS_BAD;
    auto& pending = *current->search;
    // Hands out the front of the pending list and drops what it handed out. Example: 5 pending
    // with room 2 gives 2, 2, 1, then 0 with CKR_OK.
    const auto given = std::min<std::size_t>(room, pending.size());
    std::copy_n(pending.begin(), given, out);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(given));
    *found = given;
    return CKR_OK;
}

CK_RV Module::findObjectsFinal(CK_SESSION_HANDLE session)
{
    Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (!found->search)
        return CKR_OPERATION_NOT_INITIALIZED;
    // Only this clears the search, which lets findObjectsInit start again on the session.
    found->search.reset();
    return CKR_OK;
}

CK_RV Module::attributeValue(
    CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes, CK_ULONG count) const
{
    const Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // A private object before login answers CKR_OBJECT_HANDLE_INVALID, the same as a handle that
    // does not exist.
    const ObjectConfig* config = visibleObject(*found, object);
    if (config == nullptr)
        return CKR_OBJECT_HANDLE_INVALID;
    return readAttributes(*config, attributes, count);
}

// A new signing operation replaces an unfinished one: an injected C_Sign failure must not leave the
// next signature stuck on CKR_OPERATION_ACTIVE.
CK_RV Module::signInit(CK_SESSION_HANDLE session, const CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key)
{
    Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (mechanism == nullptr)
        return CKR_ARGUMENTS_BAD;
    if (!isSigningMechanism(mechanism->mechanism))
        return CKR_MECHANISM_INVALID;
    const ObjectConfig* config = visibleObject(*found, key);
    // The key must be a visible private key. A private key marked private therefore needs a login
    // first, and any other object class is rejected.
    if (config == nullptr || config->objectClass != CKO_PRIVATE_KEY)
        return CKR_KEY_HANDLE_INVALID;
    found->signingKey = config;
    found->signingMechanism = mechanism->mechanism;
    return CKR_OK;
}

CK_RV Module::sign(CK_SESSION_HANDLE session, const Bytes& data, CK_BYTE* signature, CK_ULONG* length)
{
    Session* found = findSession(session);
    if (found == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (found->signingKey == nullptr)
        return CKR_OPERATION_NOT_INITIALIZED;
    // The scenario's fixed signature is the answer unless the key names a PEM key, which is then
    // used to sign the data for real.
    Bytes answer = found->signingKey->signature;
    if (!found->signingKey->signingKeyPem.empty()) {
        const auto real = realSignature(found->signingKey->signingKeyPem, found->signingMechanism, data);
        // A failed real signature ends the operation, so the next C_Sign needs a new signInit.
        if (!real) {
            found->signingKey = nullptr;
            return CKR_FUNCTION_FAILED;
        }
        answer = *real;
    }
    if (length == nullptr) {
        found->signingKey = nullptr;
        return CKR_ARGUMENTS_BAD;
    }
    // A size query with a null buffer leaves the operation active so that the follow-up call can
    // fetch the bytes. The signature is computed again on that call.
    if (signature == nullptr) {
        *length = answer.size();
        return CKR_OK;
    }
    // CKR_BUFFER_TOO_SMALL also keeps the operation, with *length set to the needed size.
    if (*length < answer.size()) {
        *length = answer.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(answer.begin(), answer.end(), signature);
    *length = answer.size();
    // Only a delivered signature, a failure or bad arguments clear signingKey.
    found->signingKey = nullptr;
    return CKR_OK;
}

const SlotConfig* Module::findSlot(CK_SLOT_ID slot) const
{
    const auto found = std::find_if(
        scenario_.slots.begin(), scenario_.slots.end(), [&](const SlotConfig& config) { return config.id == slot; });
    // The first slot with the id wins, so a duplicate id further on is never reached.
    return found == scenario_.slots.end() ? nullptr : &*found;
}

SlotConfig* Module::findSlot(CK_SLOT_ID slot)
{
    // The const lookup does the search, and the const is cast away only because this overload runs
    // on a non-const Module.
    return const_cast<SlotConfig*>(std::as_const(*this).findSlot(slot));
}

const Module::Session* Module::findSession(CK_SESSION_HANDLE session) const
{
    const auto found = sessions_.find(session);
    return found == sessions_.end() ? nullptr : &found->second;
}

Module::Session* Module::findSession(CK_SESSION_HANDLE session)
{
    return const_cast<Session*>(std::as_const(*this).findSession(session));
}

const ObjectConfig* Module::visibleObject(const Session& session, CK_OBJECT_HANDLE handle) const
{
    // Linear scan of the token's objects for this handle, and the session's slot must still have a
    // configured token.
    for (const auto& object : findSlot(session.slot)->token->objects)
        if (object.handle == handle && isVisible(session, object))
            return &object;
    return nullptr;
}

bool Module::isVisible(const Session& session, const ObjectConfig& object) const
{
    // Public objects are always visible. Private ones are visible only while the session's slot is
    // logged in.
    return !object.isPrivate || loggedIn_.count(session.slot) != 0;
}

void Module::dropSessionsOf(CK_SLOT_ID slot)
{
    // Sessions and the slot's login go together, without any record in removed_.
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.slot == slot; });
    loggedIn_.erase(slot);
}

} // namespace pkcs11_fault

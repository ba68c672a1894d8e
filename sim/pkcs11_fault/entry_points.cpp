// The C boundary of the fault module: the function list, the one exported symbol C_GetFunctionList, and
// per call the trace line, the injected fault and the module's own answer. Nothing escapes as an
// exception: a failure inside becomes CKR_GENERAL_ERROR.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/pkcs11_types.h"
#include "sim/common/export.h"
#include "sim/common/simulator_holder.h"
#include "sim/common/trace.h"
#include "sim/pkcs11_fault/function_table.h"
#include "sim/pkcs11_fault/module.h"
#include "sim/pkcs11_fault/objects.h"

using namespace crypto::pkcs11;

// Declared with C linkage and the export attribute here, so the definition at the end of the file,
// outside the namespaces, is the exported symbol.
extern "C" SIM_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list);

namespace pkcs11_fault {
namespace {

using sim::TraceLine;

// Read by appendTrace on each call and also handed to the holder.
constexpr const char* traceVariable = "PKCS11_FAULT_TRACE";

// The module of the scenario PKCS11_FAULT_SCENARIO names now; a call that finds the variable naming
// another file starts afresh from that file.
sim::SimulatorHolder<Module>& holder()
{
    static sim::SimulatorHolder<Module> instance("PKCS11_FAULT_SCENARIO", traceVariable);
    return instance;
}

// noexcept and swallowing its own failures because it runs inside dispatch's catch blocks; a throw
// from here would reach the noexcept dispatch and terminate the process.
void report(const std::string& function, const char* what) noexcept
{
    try {
        std::fprintf(stderr, "pkcs11_fault: %s: %s\n", function.c_str(), what);
        // The failure goes to stderr and, as its own entry carrying failed="..." and no rv, to the
        // trace.
        sim::appendTrace(traceVariable, TraceLine(function).text("failed", what));
    } catch (...) {
    }
}

// TraceLine::number takes long long, so every CK_ULONG that is traced goes through this cast.
long long traced(CK_ULONG value)
{
    return static_cast<long long>(value);
}

// Which slot a call concerns, for the slot's own injected faults.
struct Target {
    // none means the call concerns no slot, so card pulls and removed-card answers are not checked
    // for it.
    enum class Kind { none, slot, session } kind = Kind::none;
    CK_ULONG value = 0;
};

Target onSlot(CK_SLOT_ID slot)
{
    return {Target::Kind::slot, slot};
}
// A session target is turned into its slot by the module only when the call is answered.
Target onSession(CK_SESSION_HANDLE session)
{
    return {Target::Kind::session, session};
}

// initialized means the module's work runs only while module.initialized() holds; C_Initialize and
// C_GetFunctionList pass nothing.
enum class Needs { nothing, initialized };

// The injected answer when there is one; the module's own work when there is none or it asks for it.
template <typename Action> CK_RV answer(Module& module, TraceLine& line, Target target, Action& action, Needs needs)
{
    std::optional<CK_SLOT_ID> slot;
    if (target.kind == Target::Kind::slot)
        slot = target.value;
    else if (target.kind == Target::Kind::session)
        slot = module.slotOfSession(target.value);
    // The card taken out by this very call, or before it: what a reader's middleware answers then.
    if (slot && module.pull(line.function(), *slot))
        return CKR_DEVICE_REMOVED;
    // Reached only when pull found no card taken out by or before this call.
    module.notePresence();
    if (target.kind == Target::Kind::session)
        if (const auto removed = module.removedCardAnswer(target.value))
            return *removed;
    const auto injected = module.nextInjection(line.function(), slot);
    CK_RV rv = CKR_OK;
    if (!injected || injected->perform)
        rv = needs == Needs::initialized && !module.initialized() ? CKR_CRYPTOKI_NOT_INITIALIZED : action(module, line);
    return injected && rv == CKR_OK ? injected->rv : rv;
}

// Without a valid scenario every call answers CKR_GENERAL_ERROR; the holder reports why.
template <typename Action>
CK_RV dispatch(TraceLine line, Target target, Action action, Needs needs = Needs::initialized) noexcept
{
    // The line is owned here so the action can append results such as session= or found= before
    // rv= is added last; a missing module still gets a line ending in rv= with CKR_GENERAL_ERROR,
    // while an exception skips that line and is reported instead.
    try {
        // One lock per call, held across the module's work and the trace write, so entries from
        // several threads appear in the order their calls were answered.
        const std::lock_guard guard(holder().mutex());
        Module* module = holder().current();
        const CK_RV rv = module == nullptr ? CKR_GENERAL_ERROR : answer(*module, line, target, action, needs);
        sim::appendTrace(traceVariable, line.number("rv", traced(rv)));
        return rv;
    } catch (const std::exception& error) {
        report(line.function(), error.what());
    } catch (...) {
        report(line.function(), "unknown exception");
    }
    return CKR_GENERAL_ERROR;
}

// ---- Functions a token serves.

CK_RV C_Initialize(CK_VOID_PTR args)
{
    TraceLine line("C_Initialize");
    line.pointer("args", args);
    // Needs::nothing because C_Initialize must reach the module before it is initialized.
    return dispatch(
        std::move(line), {},
        [args](Module& m, TraceLine&) { return m.initialize(static_cast<const CK_C_INITIALIZE_ARGS*>(args)); },
        Needs::nothing);
}

CK_RV C_Finalize(CK_VOID_PTR reserved)
{
    return dispatch(TraceLine("C_Finalize"), {}, [reserved](Module& m, TraceLine&) { return m.finalize(reserved); });
}

CK_RV C_GetInfo(CK_INFO_PTR info)
{
    return dispatch(TraceLine("C_GetInfo"), {}, [info](Module& m, TraceLine&) { return m.info(info); });
}

CK_RV C_GetSlotList(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR count)
{
    TraceLine line("C_GetSlotList");
    // count is traced as the caller's input, 0 when null; the action adds result= with the value
    // after the call, whatever rv the module returned.
    line.number("present", present).pointer("list", list).number("count", count == nullptr ? 0 : traced(*count));
    return dispatch(std::move(line), {}, [=](Module& m, TraceLine& out) {
        // Compared with CK_FALSE, so any non-zero byte counts as true.
        const CK_RV rv = m.slotList(present != CK_FALSE, list, count);
        if (count != nullptr)
            out.number("result", traced(*count));
        return rv;
    });
}

CK_RV C_GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info)
{
    TraceLine line("C_GetSlotInfo");
    line.number("slot", traced(slot));
    return dispatch(std::move(line), onSlot(slot), [=](Module& m, TraceLine&) { return m.slotInfo(slot, info); });
}

CK_RV C_GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    TraceLine line("C_GetTokenInfo");
    line.number("slot", traced(slot));
    return dispatch(std::move(line), onSlot(slot), [=](Module& m, TraceLine&) { return m.tokenInfo(slot, info); });
}

CK_RV C_GetMechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE_PTR list, CK_ULONG_PTR count)
{
    TraceLine line("C_GetMechanismList");
    line.number("slot", traced(slot)).pointer("list", list);
    return dispatch(std::move(line), onSlot(slot), [=](Module& m, TraceLine& out) {
        const CK_RV rv = m.mechanismList(slot, list, count);
        if (count != nullptr)
            out.number("result", traced(*count));
        return rv;
    });
}

CK_RV C_GetMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR info)
{
    TraceLine line("C_GetMechanismInfo");
    line.number("slot", traced(slot)).number("mechanism", traced(type));
    return dispatch(
        std::move(line), onSlot(slot), [=](Module& m, TraceLine&) { return m.mechanismInfo(slot, type, info); });
}

CK_RV C_OpenSession(
    CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR application, CK_NOTIFY notify, CK_SESSION_HANDLE_PTR session)
{
    TraceLine line("C_OpenSession");
    line.number("slot", traced(slot)).number("flags", traced(flags)).pointer("application", application);
    // The function pointer is converted only to trace whether one was given.
    line.pointer("notify", reinterpret_cast<const void*>(notify));
    return dispatch(std::move(line), onSlot(slot), [=](Module& m, TraceLine& out) {
        const CK_RV rv = m.openSession(slot, flags, session);
        // session is read only on CKR_OK from the module: with an injected value the caller gets
        // that rv, yet the trace still shows the handle the module wrote.
        if (rv == CKR_OK)
            out.number("session", traced(*session));
        return rv;
    });
}

CK_RV C_CloseSession(CK_SESSION_HANDLE session)
{
    TraceLine line("C_CloseSession");
    line.number("session", traced(session));
    return dispatch(
        std::move(line), onSession(session), [=](Module& m, TraceLine&) { return m.closeSession(session); });
}

CK_RV C_CloseAllSessions(CK_SLOT_ID slot)
{
    TraceLine line("C_CloseAllSessions");
    line.number("slot", traced(slot));
    return dispatch(std::move(line), onSlot(slot), [=](Module& m, TraceLine&) { return m.closeAllSessions(slot); });
}

CK_RV C_GetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO_PTR info)
{
    TraceLine line("C_GetSessionInfo");
    line.number("session", traced(session));
    return dispatch(std::move(line), onSession(session), [=](Module& m, TraceLine& out) {
        const CK_RV rv = m.sessionInfo(session, info);
        // info is dereferenced only after the module answered CKR_OK.
        if (rv == CKR_OK)
            out.number("state", traced(info->state));
        return rv;
    });
}

CK_RV C_Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG length)
{
    // The PIN is traced in full, quoted and escaped, so a test can check the exact code passed; a
    // null pin becomes an empty view whatever length says.
    const std::string_view code
        = pin == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(pin), length);
    TraceLine line("C_Login");
    line.number("session", traced(session)).number("user", traced(user)).text("pin", code);
    line.number("len", traced(length));
    return dispatch(std::move(line), onSession(session), [=](Module& m, TraceLine&) {
        // Checked inside the action rather than before dispatch, so the call is still traced and
        // injections still apply; a null pin with length 0 goes on as an empty PIN.
        if (pin == nullptr && length > 0)
            return CKR_ARGUMENTS_BAD;
        return m.login(session, user, code);
    });
}

CK_RV C_Logout(CK_SESSION_HANDLE session)
{
    TraceLine line("C_Logout");
    line.number("session", traced(session));
    return dispatch(std::move(line), onSession(session), [=](Module& m, TraceLine&) { return m.logout(session); });
}

CK_RV C_GetAttributeValue(
    CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR attributes, CK_ULONG count)
{
    TraceLine line("C_GetAttributeValue");
    line.number("session", traced(session)).number("object", traced(object));
    // Each template entry adds a type= and a len= pair; len=null marks an entry with no buffer,
    // which in PKCS#11 asks for the value's size.
    for (CK_ULONG i = 0; attributes != nullptr && i < count; ++i) {
        line.number("type", traced(attributes[i].type));
        if (attributes[i].pValue == nullptr)
            line.text("len", static_cast<const char*>(nullptr));
        else
            line.number("len", traced(attributes[i].ulValueLen));
    }
    return dispatch(std::move(line), onSession(session),
        [=](Module& m, TraceLine&) { return m.attributeValue(session, object, attributes, count); });
}

CK_RV C_FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR attributes, CK_ULONG count)
{
    TraceLine line("C_FindObjectsInit");
    line.number("session", traced(session));
    traceTemplate(line, attributes, count);
    return dispatch(std::move(line), onSession(session),
        [=](Module& m, TraceLine&) { return m.findObjectsInit(session, attributes, count); });
}

CK_RV C_FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR objects, CK_ULONG room, CK_ULONG_PTR found)
{
    TraceLine line("C_FindObjects");
    line.number("session", traced(session)).number("room", traced(room));
    return dispatch(std::move(line), onSession(session), [=](Module& m, TraceLine& out) {
        const CK_RV rv = m.findObjects(session, objects, room, found);
        if (rv == CKR_OK)
            out.number("found", traced(*found));
        return rv;
    });
}

CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE session)
{
    TraceLine line("C_FindObjectsFinal");
    line.number("session", traced(session));
    return dispatch(
        std::move(line), onSession(session), [=](Module& m, TraceLine&) { return m.findObjectsFinal(session); });
}

CK_RV C_SignInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    TraceLine line("C_SignInit");
    line.number("session", traced(session));
    // A null mechanism leaves mechanism= out of the line; the module decides the answer.
    if (mechanism != nullptr)
        line.number("mechanism", traced(mechanism->mechanism));
    line.number("key", traced(key));
    return dispatch(std::move(line), onSession(session),
        [=](Module& m, TraceLine&) { return m.signInit(session, mechanism, key); });
}

CK_RV C_Sign(
    CK_SESSION_HANDLE session, CK_BYTE_PTR data, CK_ULONG length, CK_BYTE_PTR signature, CK_ULONG_PTR signatureLength)
{
    TraceLine line("C_Sign");
    line.number("session", traced(session)).number("len", traced(length)).pointer("signature", signature);
    line.number("room", signatureLength == nullptr ? 0 : traced(*signatureLength));
    return dispatch(std::move(line), onSession(session), [=](Module& m, TraceLine&) {
        // The data is copied into Bytes before signing; a null pointer with length 0 signs empty
        // data.
        if (data == nullptr && length > 0)
            return CKR_ARGUMENTS_BAD;
        const Bytes bytes = data == nullptr ? Bytes() : Bytes(data, data + length);
        return m.sign(session, bytes, signature, signatureLength);
    });
}

// ---- Functions a token refuses: typed like the slot they fill, traced, CKR_FUNCTION_NOT_SUPPORTED.

template <std::size_t N> struct FunctionName {
    // Implicit from a string literal, with N counting the terminator, so a name can be a template
    // argument of Refused and each refused function gets its own call with its own traced name.
    constexpr FunctionName(const char (&text)[N])
    {
        std::copy_n(text, N, value);
    }
    char value[N];
};

// Declared only; the specialisation below matches function pointer types.
template <FunctionName name, typename Pointer> struct Refused;

template <FunctionName name, typename... Arguments> struct Refused<name, CK_RV (*)(Arguments...)> {
    // Takes exactly the parameters of the list slot it fills and ignores them. Needs::initialized
    // applies, so before initialisation the answer is CKR_CRYPTOKI_NOT_INITIALIZED unless an
    // injection skips the work.
    static CK_RV call(Arguments...)
    {
        return dispatch(TraceLine(name.value), {}, [](Module&, TraceLine&) { return CKR_FUNCTION_NOT_SUPPORTED; });
    }
};

#define PKCS11_FAULT_SERVED_SLOT(fn) .fn = fn,
// #fn gives the name and CK_##fn the pointer type, so C_InitToken fills .C_InitToken with
// Refused<"C_InitToken", CK_C_InitToken>::call.
#define PKCS11_FAULT_REFUSED_SLOT(fn) .fn = &Refused<#fn, CK_##fn>::call,
#define PKCS11_FAULT_COUNT(fn) +1

// Each list entry expands to +1, so 0 +1 +1 ... counts the entries; the count must equal
// functionListSlotCount.
static_assert(0 PKCS11_FAULT_FUNCTIONS(PKCS11_FAULT_COUNT, PKCS11_FAULT_COUNT) == functionListSlotCount);

// Designated initialisers must follow the list's declaration order, and -Wextra reports a missing one, so
// a misplaced or forgotten entry does not build.
CK_FUNCTION_LIST functionList {
    .version = {2, 40}, PKCS11_FAULT_FUNCTIONS(PKCS11_FAULT_SERVED_SLOT, PKCS11_FAULT_REFUSED_SLOT)};

#undef PKCS11_FAULT_SERVED_SLOT
#undef PKCS11_FAULT_REFUSED_SLOT
#undef PKCS11_FAULT_COUNT

} // namespace
} // namespace pkcs11_fault

// Goes through dispatch like the others but with Needs::nothing, since it is called before
// C_Initialize; functionList has static storage, so the pointer it hands out stays valid.
CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    using namespace pkcs11_fault;
    return dispatch(
        TraceLine("C_GetFunctionList"), {},
        [list](Module&, TraceLine&) {
            if (list == nullptr)
                return CKR_ARGUMENTS_BAD;
            *list = &functionList;
            return CKR_OK;
        },
        Needs::nothing);
}

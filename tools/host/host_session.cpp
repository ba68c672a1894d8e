/*
 * Drives the plug-in's single entry point as a host does and records what the plug-in does wrong
 * in return. A global pointer to the ResultState of the call under way is set just around each
 * entry-point call. Through it the callbacks, which get no context of their own, find the result
 * and the fault list; outside a call they record nothing. Each result value carries a per-call
 * number, so the set-text callback can tell whether it was handed the live result.
 */
#include "tools/host/host_session.h"

#include "platform/guarded_memory.h"
#include "tools/host/usage_error.h"
#include "utils/encoding.h"

#include <cstring>
#include <stdexcept>

namespace harness {

namespace {

// The result of the call under way, as the host keeps it.
struct ResultState {
    host::TextValue value{};
    host::TextValue* pointer = &value; // the entry point's `result` points here
    std::u16string storage;            // the text the host owns
    // What the set-text callback last gave back; compared with value after the call to see whether
    // the plug-in kept it.
    host::TextValue handedBack{};
    bool setText = false;
    std::vector<std::string>* faults = nullptr;
};

ResultState* current = nullptr;

// All four fields, so a value carrying another call's number in reserved1 does not match.
bool sameValue(const host::TextValue& a, const host::TextValue& b)
{
    return a.length == b.length && a.units == b.units && a.reserved1 == b.reserved1 && a.reserved2 == b.reserved2;
}

void fault(const std::string& text)
{
    if (current)
        current->faults->push_back(text);
}

// Answers only the set-text entry, and only when the block's first text equals the current result.
// It then copies the plug-in's zero-terminated UTF-16 text into host storage, points the block's
// text at that copy and sets error 0. Any mismatch records a fault and sets error -1.
void KAVO_STDCALL hostCallback(std::int16_t entry, host::EngineBlock* block)
{
    if (!current || !block)
        return;
    if (entry != host::kSetTextEntry) {
        fault("callback with unknown entry " + std::to_string(entry));
        return;
    }
    if (!sameValue(block->uniString1, current->value)) {
        fault("set-text call without the result's current value");
        block->error = -1;
        return;
    }
    const auto* text = static_cast<const char16_t*>(block->handle);
    if (!text) {
        fault("set-text call without a text");
        block->error = -1;
        return;
    }
    current->storage = text;
    block->uniString1.length = static_cast<std::int32_t>(current->storage.size());
    block->uniString1.units = current->storage.data();
    block->error = 0;
    current->handedBack = block->uniString1;
    current->setText = true;
}

// An older callback the host also hands over; the plug-in must never call it.
void KAVO_STDCALL olderCallback(std::int16_t, host::EngineBlock*) { fault("call of the older callback"); }

// One parameter value, kept alive for the call.
struct HostValue {
    std::int32_t integer = 0;
    std::u16string units;
    host::TextValue text{};
};

// A missing argument becomes 0 or the empty text; std::get relies on check() having matched each
// argument to its letter.
HostValue makeValue(char type, const Argument* argument)
{
    HostValue value;
    if (type == 'L')
        value.integer = argument ? std::get<std::int32_t>(*argument) : 0;
    else
        value.units = argument ? utils::utf8ToUtf16(std::get<std::string>(*argument)) : std::u16string();
    return value;
}

} // namespace

HostSession::HostSession(const std::filesystem::path& pluginPath)
    : library_(platform::DynamicLibrary::open(pluginPath)), declared_(DeclaredCommands::forPlugin(pluginPath))
{
    if (!library_)
        throw std::runtime_error("cannot load " + pluginPath.string() + ": " + platform::DynamicLibrary::lastError());
    entry_ = library_.function<host::EntryPoint>("FourDPackex");
    if (!entry_)
        throw std::runtime_error("no FourDPackex in " + pluginPath.string());
}

void HostSession::initialise(std::int32_t selector)
{
    // Sized to the block exactly, so reading beyond it runs into the guard.
    platform::GuardedMemory memory(sizeof(host::InitBlock));
    auto* block = static_cast<host::InitBlock*>(memory.data());
    *block = host::InitBlock{20, sizeof(host::InitBlock), 1, reinterpret_cast<void*>(&olderCallback), 0, hostCallback};
    // The plug-in may write back only its supported version; every other byte is compared after
    // the call.
    host::InitBlock expected = *block;
    expected.supportedVersion = host::kInterfaceVersion;

    ResultState result;
    result.faults = &faults_;
    current = &result;
    entry_(selector, block, nullptr, &result.pointer);
    current = nullptr;
    if (std::memcmp(block, &expected, sizeof expected) != 0)
        faults_.push_back("the initialisation block holds other than the supported version 5120 written back");
}

void HostSession::shutdown()
{
    // A zero-sized block, so the pointer the plug-in gets has no bytes of its own.
    platform::GuardedMemory none(0);
    ResultState result;
    result.faults = &faults_;
    current = &result;
    entry_(-2, none.data(), nullptr, &result.pointer);
    current = nullptr;
}

void HostSession::check(const Call& call) const
{
    const std::string types = declared_.parameters(call.selector);
    const std::string where = "selector " + std::to_string(call.selector);
    // Fewer arguments than declared are accepted and filled in by call(); more are not. With
    // letters "TL", [text] passes, [5] fails on parameter 1 and [text, 5, 6] fails on the count.
    if (call.arguments.size() > types.size())
        throw UsageError(where + " takes " + std::to_string(types.size()) + " parameter(s), " +
                         std::to_string(call.arguments.size()) + " given");
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const bool integer = std::holds_alternative<std::int32_t>(call.arguments[i]);
        if (integer != (types[i] == 'L'))
            throw UsageError(where + ": parameter " + std::to_string(i + 1) + " must be " +
                             (types[i] == 'L' ? "an integer" : "a text"));
    }
}

std::optional<std::string> HostSession::call(const Call& call)
{
    check(call);
    // The host's own notifications hand over an initialisation block, never parameters.
    if (call.selector == -1 || call.selector == -200) {
        initialise(call.selector);
        return std::nullopt;
    }
    const std::string types = declared_.parameters(call.selector);
    std::vector<HostValue> values;
    values.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        values.push_back(makeValue(types[i], i < call.arguments.size() ? &call.arguments[i] : nullptr));

    // One pointer per declared parameter, so reading past the last one hits the guard; with no
    // parameters the array is empty.
    platform::GuardedMemory array(types.size() * sizeof(void*));
    auto** pointers = static_cast<void**>(array.data());
    // Pointers are taken only now, after the vector has stopped growing, because moving a short
    // u16string can move its characters.
    for (std::size_t i = 0; i < values.size(); ++i) {
        HostValue& value = values[i];
        if (types[i] == 'L') {
            pointers[i] = &value.integer;
        } else {
            value.text = {static_cast<std::int32_t>(value.units.size()), value.units.data(), 0, 0};
            pointers[i] = &value.text;
        }
    }

    ResultState result;
    result.faults = &faults_;
    if (call.result)
        result.storage = utils::utf8ToUtf16(*call.result);
    // Each result value is told apart by its reserved field, so a stale or made-up value shows.
    result.value = {static_cast<std::int32_t>(result.storage.size()), result.storage.data(), ++calls_, 0};
    const host::TextValue before = result.value;

    current = &result;
    entry_(call.selector, pointers, nullptr, &result.pointer);
    current = nullptr;

    const std::string where = "selector " + std::to_string(call.selector) + ": ";
    // Without the callback, the result must be exactly as handed over, and the call has no answer.
    if (!result.setText) {
        if (!sameValue(result.value, before))
            faults_.push_back(where + "the result changed without the set-text call");
        return std::nullopt;
    }
    // After the callback, the plug-in must hold what the callback returned; the text is returned
    // even when it does not.
    if (!sameValue(result.value, result.handedBack))
        faults_.push_back(where + "the result handed back by the set-text call was not kept");
    return utils::utf16ToUtf8(result.storage);
}

} // namespace harness

/*
 * Loads the plug-in and drives its entry point as a host would. Each call builds the parameter
 * values whose addresses the plug-in reads, points the thread-local current at a Result, calls the
 * entry and clears current again. The plug-in answers through setText, which copies its text into
 * that Result and marks it set, so call returns text only when the callback ran during that very
 * call.
 */
#include "bench/plugin_client.h"

#include "utils/encoding.h"

#include <stdexcept>

namespace bench {

namespace {

// The result of the call under way, as the host keeps it.
struct Result {
    host::TextValue value{};
    host::TextValue* pointer = &value;
    std::u16string storage;
    bool set = false;
};

// Set only for the length of an entry call; outside one, setText refuses with error -1.
thread_local Result* current = nullptr;

void KAVO_STDCALL setText(std::int16_t entry, host::EngineBlock* block)
{
    if (!current || !block || entry != host::kSetTextEntry || !block->handle) {
        if (block)
            block->error = -1;
        return;
    }
    // Copies the NUL-terminated UTF-16 text the plug-in passed, then points the block's string at
    // this copy, which lives as long as the Result.
    current->storage = static_cast<const char16_t*>(block->handle);
    block->uniString1.length = static_cast<std::int32_t>(current->storage.size());
    block->uniString1.units = current->storage.data();
    block->error = 0;
    current->set = true;
}

// One parameter as the host hands it, kept alive for the call.
struct Value {
    std::int32_t integer = 0;
    std::u16string units;
    host::TextValue text{};
};

} // namespace

PluginClient::PluginClient(const std::filesystem::path& plugin) : library_(platform::DynamicLibrary::open(plugin))
{
    if (!library_)
        throw std::runtime_error("cannot load " + plugin.string() + ": " + platform::DynamicLibrary::lastError());
    entry_ = library_.function<host::EntryPoint>("FourDPackex");
    if (!entry_)
        throw std::runtime_error("no FourDPackex in " + plugin.string());
}

void PluginClient::initialise()
{
    host::InitBlock block{20, sizeof(host::InitBlock), 1, nullptr, 0, setText};
    Result result;
    current = &result;
    entry_(-1, &block, nullptr, &result.pointer);
    current = nullptr;
}

std::optional<std::string> PluginClient::call(std::int32_t selector, const std::vector<Argument>& arguments)
{
    // Sized once and never grown, so the addresses kept in pointers stay valid through the call;
    // "abc" becomes a TextValue of length 3 over its three UTF-16 units.
    std::vector<Value> values(arguments.size());
    std::vector<void*> pointers(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        Value& value = values[i];
        if (const auto* integer = std::get_if<std::int32_t>(&arguments[i])) {
            value.integer = *integer;
            pointers[i] = &value.integer;
        } else {
            value.units = utils::utf8ToUtf16(std::get<std::string>(arguments[i]));
            value.text = {static_cast<std::int32_t>(value.units.size()), value.units.data(), 0, 0};
            pointers[i] = &value.text;
        }
    }
    Result result;
    result.value = {0, result.storage.data(), 0, 0};
    current = &result;
    entry_(selector, pointers.data(), nullptr, &result.pointer);
    current = nullptr;
    if (!result.set)
        return std::nullopt;
    return utils::utf16ToUtf8(result.storage);
}

} // namespace bench

// A plug-in that breaks the host interface in the way KAVO_ROGUE names, to show that the harness
// notices: "version_first" writes the interface version over the host's own version field,
// "stale_result" hands a made-up result to the set-text call, "no_copy_back" drops the result the host
// hands back, "read_past" reads one parameter more than command 8 declares.

#include "core/host_abi.h"
#include "platform/export.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

host::Callback callback = nullptr;

std::string mode()
{
    const char* value = std::getenv("KAVO_ROGUE");
    return value ? value : "";
}

void answer(host::TextValue* result, bool stale, bool copyBack)
{
    static char16_t text[] = u"rogue";
    host::EngineBlock block{};
    if (!stale)
        block.uniString1 = *result;
    block.handle = text;
    callback(host::kSetTextEntry, &block);
    if (copyBack)
        *result = block.uniString1;
}

} // namespace

extern "C" KAVO_EXPORT void KAVO_STDCALL FourDPackex(std::int32_t selector, void* parameters, void**, void* result)
{
    if (selector == -1) {
        auto* block = static_cast<host::InitBlock*>(parameters);
        callback = block->callback;
        if (mode() == "version_first")
            std::memcpy(block, &host::kInterfaceVersion, sizeof host::kInterfaceVersion);
        else
            block->supportedVersion = host::kInterfaceVersion;
        return;
    }
    if (selector != 8)
        return;
    auto** values = static_cast<void**>(parameters);
    if (mode() == "read_past" && values[1] == values[0])
        return;
    answer(*static_cast<host::TextValue**>(result), mode() == "stale_result", mode() != "no_copy_back");
}

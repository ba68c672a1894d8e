// The plug-in's only exported function.

#include "core/host.h"
#include "platform/export.h"
#include "plugin/dispatcher.h"

#include <cstdint>

extern "C" KAVO_EXPORT void KAVO_STDCALL FourDPackex(std::int32_t selector, void* parameters, void** data, void* result)
{
    try {
        PaParams params;
        if (selector == -1 || selector == -200)
            host::captureInitBlock(parameters);
        else
            params.parameters = static_cast<void**>(parameters);
        params.result = static_cast<host::TextValue**>(result);
        params.data = data;
        dispatch(selector, params);
    } catch (...) {
        // Nothing may reach the host; the frame has answered and logged what it could.
    }
}

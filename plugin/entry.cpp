// The plug-in's only exported function.

#include "platform/export.h"
#include "plugin/dispatcher.h"
#include "plugin/host.h"

#include <cstdint>

extern "C" KAVO_EXPORT void FourDPackex(std::int32_t selector, void* parameters, void* data, void* result)
{
    try {
        if (selector == -1 || selector == -200)
            host::captureInitBlock(parameters);
        PaParams params;
        if (selector >= 0)
            params.parameters = static_cast<void**>(parameters);
        params.result = static_cast<host::Text*>(result);
        params.data = data;
        dispatch(selector, params);
    } catch (...) {
        // Nothing may reach the host; the frame has answered and logged what it could.
    }
}

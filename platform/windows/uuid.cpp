#include "platform/uuid.h"

#include <rpc.h>
#include <windows.h>

#include <cstring>

namespace platform {

int generateGuid(Guid& guid)
{
    UUID uuid;
    const RPC_STATUS status = UuidCreate(&uuid);
    if (status != RPC_S_OK)
        return static_cast<int>(status);
    guid.data1 = uuid.Data1;
    guid.data2 = uuid.Data2;
    guid.data3 = uuid.Data3;
    std::memcpy(guid.data4.data(), uuid.Data4, 8);
    return 0;
}

} // namespace platform
